# Sourced by the benchmark scripts: what a process has cost so far, summed over its threads.
# CPU nanoseconds (printf keeps awk from printing large sums in exponent form).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
# The same, less the threads whose name matches a pattern (a software renderer's, say).
cpu_ns_less() {
  local task name total=0
  for task in /proc/"$1"/task/*; do
    read -r name <"$task/comm" 2>/dev/null || continue
    [[ $name =~ $2 ]] && continue
    total=$((total + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
# Voluntary context switches: the wake-ups it slept through.
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
# The switches over 10 s in which nothing is asked of it.
idle_switches() { local before; before=$(switches "$1"); sleep 10; echo $(($(switches "$1") - before)); }

# Medians of numbers, one a line.
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# column N FILE: the median of the Nth of the space-separated numbers on each line of FILE.
column() { cut -d' ' -f"$1" "$2" | median; }
# in_turn ROUND A B: runs the functions A and B, each given ROUND, the other way round every other
# round, so that the machine's drift over a run weighs on both sides alike.
in_turn() { if (($1 % 2)); then "$2" "$1"; "$3" "$1"; else "$3" "$1"; "$2" "$1"; fi; }

# Cores of their own for what a benchmark measures, so that the rest of the machine disturbs it
# less: BENCH_CPUS lists five groups, each one core or a list as taskset takes it (e.g.
# "8-10 11 12 13 14"): the display server or compositor (a compositor that renders in software
# wants a few), the agent, the bare reference client, the input driver, then the rest (this
# script and everything else it starts). Unset, the last five of the cores this script may use,
# one each, when it may use eight or more; none on a smaller machine. BENCH_CPUS=none pins nothing.
bench_cpus=()
if [ "${BENCH_CPUS:-}" != none ]; then
  if [ -n "${BENCH_CPUS:-}" ]; then
    read -ra bench_cpus <<<"$BENCH_CPUS"
  else
    mapfile -t bench_cpus < <(taskset -pc "$BASHPID" | sed 's/.*: //' | tr ',' '\n' |
      awk -F- '{for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c}')
    if [ "${#bench_cpus[@]}" -ge 8 ]; then bench_cpus=("${bench_cpus[@]: -5}"); else bench_cpus=(); fi
  fi
  [ "${#bench_cpus[@]}" -eq 5 ] || bench_cpus=()
fi
declare -A bench_role=()
if [ "${#bench_cpus[@]}" -gt 0 ]; then
  bench_role=([server]=${bench_cpus[0]} [agent]=${bench_cpus[1]} [reference]=${bench_cpus[2]} [input]=${bench_cpus[3]} [rest]=${bench_cpus[4]})
  taskset -pc "${bench_role[rest]}" "$BASHPID" >/dev/null
fi
# pin ROLE PID: every thread of a running process onto the role's core (nothing when unpinned).
pin() { [ -z "${bench_role[$1]:-}" ] || taskset -apc "${bench_role[$1]}" "$2" >/dev/null; }
# pinned ROLE COMMAND...: becomes COMMAND on the role's core, so that `pinned ROLE ... &` gives
# the command's own PID; in the foreground, `(pinned ROLE ...)`.
pinned() {
  local role=$1; shift
  if [ -n "${bench_role[$role]:-}" ]; then exec taskset -c "${bench_role[$role]}" "$@"; else exec "$@"; fi
}
pinning() {
  if [ -n "${bench_role[server]:-}" ]; then
    echo "cores: $1 ${bench_role[server]}, agent ${bench_role[agent]}, reference ${bench_role[reference]}, input ${bench_role[input]}, the rest ${bench_role[rest]}"
  else
    echo "cores: not pinned"
  fi
}
# The machine's load: the 1-minute load average and how busy all its cores were since the
# last call (the first call starts the count), beside their number.
cpu_busy_since=
machine_load() {
  local now
  now=$(awk '/^cpu / {idle = $5 + $6; total = 0; for (i = 2; i <= NF; i++) total += $i; print total, idle}' /proc/stat)
  awk -v then="$cpu_busy_since" -v now="$now" -v cores="$(nproc --all)" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    split(now, n, " "); split(then, t, " ")
    if (then == "") printf "load: 1-min average %s on %d cores\n", load, cores
    else printf "load: 1-min average %s on %d cores, all cores %.0f %% busy over the run\n", load, cores, 100 * (1 - (n[2] - t[2]) / (n[1] - t[1]))
  }'
  cpu_busy_since=$now
}

# What the cost scripts share: they set $build, source scratch.bash first and give their own
# `during_motion`.
# The agent of the build ($build) with the scratch home and settings, on its core, its output in
# $scratch/agent.log: sets `agent` once it has run for SECONDS (default 3).
start_agent() {
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" pinned agent "$build/tavi" >>"$scratch/agent.log" 2>&1 &
  agent=$!
  pids+=("$agent")
  sleep "${1:-3}"
  kill -0 "$agent" || { echo "$(basename "$0" .sh): the agent did not start"; cat "$scratch/agent.log"; exit 1; }
}
# Ends a process the script started.
stop() { kill -TERM "$1"; wait "$1" 2>/dev/null || true; }
# beside_bare_client COMMAND...: the bare reference client (one that says "ready" once it
# listens and, when ended, how many events it saw) on its core beside the agent, through one
# 1,000 Hz motion of the script's `during_motion`: the two CPU figures go to $scratch/beside, the
# client's count to $scratch/floor.seen.
beside_bare_client() {
  pinned reference "$@" >"$scratch/floor.out" &
  local floor=$!
  pids+=("$floor")
  for _ in $(seq 100); do grep -q ready "$scratch/floor.out" && break; sleep 0.05; done
  during_motion 1000 "$agent" "$floor" >>"$scratch/beside"
  stop "$floor"
  tail -1 "$scratch/floor.out" >>"$scratch/floor.seen"
}
