# Sourced by the benchmark scripts: what a process has cost so far, summed over its threads.
# CPU nanoseconds (printf keeps awk from printing large sums in exponent form).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# Voluntary context switches: the wake-ups it slept through.
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
# The switches over 10 s in which nothing is asked of it.
idle_switches() { local before; before=$(switches "$1"); sleep 10; echo $(($(switches "$1") - before)); }
