#!/usr/bin/env bash
# The agent's pointer cost on a real X server, per second of motion: at 1,000 Hz against 125 Hz;
# against a bare Xlib client that receives the same events at the same moments; and the X
# server's own CPU with the agent recording against with no one recording. Measured in rounds
# that alternate which side goes first, with medians over them, each measured process on a core of
# its own (see process-stats.bash). Also the agent's wake-ups while the pointer is still, and its
# memory as its own (proportional and private, next to resident size, which counts the shared
# libraries in full): idle, then after 10, 100 and 1,000 dials (DIALS) over a Downloads folder of
# photos and documents, each figure taken once the agent has been idle for 30 s.
# Needs a display: run it inside scripts/test-session. Usage: bench/agent-cost.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
moves=${MOVES:-10000}
rate=${RATE:-1000}
dials=${DIALS:-1000}

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"
downloads="$scratch/home/Downloads"
mkdir -p "$downloads" "$scratch/config"
# Six 12-megapixel photos (noise over a smooth field compresses like one) among documents, so that
# every dial decodes thumbnails.
(cd "$scratch" && vips perlin field.v 4000 3000 --cell-size 300 && vips gaussnoise noise.v 4000 3000 --sigma 25 --mean 0 &&
  vips add field.v noise.v sum.v && vips linear sum.v grey.v 100 128 --uchar && vips bandjoin "grey.v grey.v grey.v" rgb.v &&
  vips copy rgb.v "$downloads/photo 1.jpg[Q=90]" && rm -f ./*.v) >/dev/null
for i in 2 3 4 5 6; do cp "$downloads/photo 1.jpg" "$downloads/photo $i.jpg"; done
for i in $(seq 6); do printf 'note %d\n' "$i" >"$downloads/note $i.txt"; printf '%%PDF-1.4\n' >"$downloads/report $i.pdf"; done

# Resident, proportional, private (clean + dirty) and private dirty memory of a process, in kB.
# Clean private pages are library pages no other process maps at the moment; dirty ones are the
# agent's own writes, which other processes on the machine do not move.
memory_kb() {
  awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_Clean:/ {c = $2} /^Private_Dirty:/ {d = $2}
       END {print r, p, c + d, d}' /proc/"$1"/smaps_rollup
}
# Voluntary context switches of the main thread alone.
switches_main() { awk '/^voluntary_ctxt_switches/ {print $2}' /proc/"$1"/status; }

seconds=${SECONDS_OF_MOTION:-5}
rounds=${ROUNDS:-7}
xserver=${TAVI_X_SERVER_PID:-}
[ -n "$xserver" ] && pin server "$xserver"
pinning "X server"
machine_load
# CPU nanoseconds of each PID over `seconds` of motion at RATE moves a second, on one line.
during_motion() {
  local rate=$1 before=() pid i=0; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  (pinned input "$build/bench/tools/pointer_mover" $((seconds * rate)) "$rate")
  sleep 0.5
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo
}

# Rounds that alternate which goes first, so that the machine's drift cancels: the X server
# moved at 1,000 Hz with no one recording (its cost of the motion itself); and an agent of its
# own, which gets the same motion at 1,000 Hz beside the bare client (the two read the same
# events at the same moments), then alone at 1,000 Hz (the X server's cost with the agent
# recording) and at 125 Hz.
alone() { [ -z "$xserver" ] || during_motion 1000 "$xserver" >>"$scratch/xserver-alone"; }
with_agent() {
  start_agent
  beside_bare_client "$build/bench/tools/pointer_floor"
  in_turn "$1" fast slow
  stop "$agent"
}
fast() { during_motion 1000 "$agent" "${xserver:-$agent}" >>"$scratch/fast"; }
slow() { during_motion 125 "$agent" >>"$scratch/slow"; }
for round in $(seq "$rounds"); do in_turn "$round" alone with_agent; done

awk -v s="$seconds" -v r="$rounds" -v seen="$(median <"$scratch/floor.seen")" \
    -v a1000="$(column 1 "$scratch/fast")" -v a125="$(column 1 "$scratch/slow")" \
    -v ab="$(column 1 "$scratch/beside")" -v fb="$(column 2 "$scratch/beside")" \
    -v x0="$( [ -n "$xserver" ] && column 1 "$scratch/xserver-alone" || echo 0)" \
    -v xa="$( [ -n "$xserver" ] && column 2 "$scratch/fast" || echo 0)" 'BEGIN {
  n = s * 1000
  printf "X11 pointer cost per second of motion, medians of %d rounds of %d s (the bare client saw %d of %d moves):\n", r, s, seen, n
  printf "  (a) agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  (b) X server at 1,000 Hz %7.2f ms/s alone, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%)\n", x0 / s / 1e6, xa / s / 1e6, (x0 > 0 ? (xa - x0) * 100 / x0 : 0)
  printf "  (c) agent at 1,000 Hz %7.2f ms/s (%.2f us/move), bare client beside it %7.2f ms/s (%.2f us/move): %.2fx (goal <= 1.0)\n", ab / s / 1e6, ab / n / 1e3, fb / s / 1e6, fb / n / 1e3, ab / fb
}'
machine_load

# The agent for the rest: idle, then memory.
start_agent 2
# Idle first: nothing moves for 10 s, once the launch has settled (the tray's embedding and the
# first folder look take a few seconds on a loaded machine).
sleep 8
main0=$(switches_main "$agent"); all0=$(switches "$agent")
sleep 10
main1=$(switches_main "$agent"); all1=$(switches "$agent")
echo "idle 10 s: voluntary context switches, main thread $((main1 - main0)), all threads $((all1 - all0)) (goal 0 from the agent itself)"
# Some motion before the memory's idle figure, as a session has.
(pinned input "$build/bench/tools/pointer_mover" "$moves" "$rate")
[ "$dials" -gt 0 ] || exit 0

# Memory: idle (no dial opened yet, only the pointer moves above), then the dials.
read -r idle_rss idle_pss idle_private idle_dirty < <(memory_kb "$agent")
checkpoints=()
for n in 10 100 1000; do [ "$n" -le "$dials" ] && checkpoints+=("$n"); done
"$build/soak/dial_driver" "$agent" "$dials" "${checkpoints[@]}" >"$scratch/dials.out"
kill -0 "$agent" || { echo "agent-cost: the agent died during the dials"; cat "$scratch/agent.log"; exit 1; }
awk -v rss="$idle_rss" -v pss="$idle_pss" -v priv="$idle_private" -v dirty="$idle_dirty" '
  function row(what, r, p, v, d) { printf "  %-18s %8.1f %8.1f %8.1f %8.1f\n", what, r / 1024, p / 1024, v / 1024, d / 1024 }
  BEGIN { printf "memory in MB            resident proportional private  (dirty)\n"; row("idle", rss, pss, priv, dirty) }
  $1 == "session" {
    for (i = 3; i < NF; i += 2) v[$i] = $(i + 1)
    row("after " $2 " dials", v["rss_kb"], v["pss_kb"], v["private_kb"], v["dirty_kb"])
    private[$2] = v["private_kb"]
    dirtied[$2] = v["dirty_kb"]
  }
  END {
    printf "goals: private idle <= 6 MB (%.1f)", priv / 1024
    if (100 in private) printf ", after 100 dials <= 10 MB (%.1f)", private[100] / 1024
    if (1000 in private) printf ", 100th to 1,000th dial <= 0.5 MB (%+.2f)", (private[1000] - private[100]) / 1024
    printf "\n"
    printf "the same of private dirty alone: idle %.1f", dirty / 1024
    if (100 in dirtied) printf ", after 100 dials %.1f", dirtied[100] / 1024
    if (1000 in dirtied) printf ", 100th to 1,000th dial %+.2f", (dirtied[1000] - dirtied[100]) / 1024
    printf "\n"
  }' "$scratch/dials.out"
