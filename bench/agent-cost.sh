#!/usr/bin/env bash
# The agent's pointer cost on a real X server, against a floor measured in the same run: a bare
# Xlib client that receives the same events. Also the agent's wake-ups while the pointer is still,
# and its memory as its own (proportional and private, next to resident size, which counts the
# shared libraries in full): idle, then after 10, 100 and 1,000 dials (DIALS) over a Downloads
# folder of photos and documents, each figure taken once the agent has been idle for 30 s.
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
rounds=${ROUNDS:-3}
xserver=${TAVI_X_SERVER_PID:-}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# CPU nanoseconds of each PID over `seconds` of motion at RATE moves a second.
during_motion() {
  local rate=$1 before=() pid i; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  "$build/bench/tools/pointer_mover" $((seconds * rate)) "$rate"
  sleep 0.5
  i=0
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo
}

# The X server moved at 1,000 Hz with no one recording: its cost of the motion itself.
[ -n "$xserver" ] && for _ in $(seq "$rounds"); do during_motion 1000 "$xserver" >>"$scratch/xserver-alone"; done

"$build/bench/tools/pointer_floor" >"$scratch/floor.out" &
pids+=($!); floor=$!
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$build/tavi" >"$scratch/agent.log" 2>&1 &
pids+=($!); agent=$!
sleep 2
kill -0 "$agent" || { echo "agent-cost: the agent did not start"; cat "$scratch/agent.log"; exit 1; }

# Idle first: nothing moves for 10 s, once the launch has settled (the tray's embedding and the
# first folder look take a few seconds on a loaded machine).
sleep 8
main0=$(switches_main "$agent"); all0=$(switches "$agent")
sleep 10
main1=$(switches_main "$agent"); all1=$(switches "$agent")

agent0=$(cpu_ns "$agent"); floor0=$(cpu_ns "$floor")
"$build/bench/tools/pointer_mover" "$moves" "$rate"
sleep 0.5
agent1=$(cpu_ns "$agent"); floor1=$(cpu_ns "$floor")

# Per second of motion, in rounds: the agent and the bare client receiving the same events at
# 1,000 Hz, then the agent at 125 Hz; medians over the rounds.
for _ in $(seq "$rounds"); do
  during_motion 1000 "$agent" "$floor" >>"$scratch/fast"
  during_motion 125 "$agent" >>"$scratch/slow"
done
kill -TERM "$floor"; wait "$floor" 2>/dev/null || true
seen=$(tail -1 "$scratch/floor.out")
# The X server with the agent alone recording.
[ -n "$xserver" ] && for _ in $(seq "$rounds"); do during_motion 1000 "$xserver" >>"$scratch/xserver-agent"; done

awk -v a=$((agent1 - agent0)) -v f=$((floor1 - floor0)) -v n="$moves" -v seen="$seen" \
    -v im=$((main1 - main0)) -v ia=$((all1 - all0)) 'BEGIN {
  printf "pointer cost: %d moves at %s/s (floor client saw %s)\n", n, ENVIRON["RATE"] ? ENVIRON["RATE"] : 1000, seen
  printf "  agent  %8.1f ms CPU  %6.2f us/move\n", a / 1e6, a / n / 1e3
  printf "  floor  %8.1f ms CPU  %6.2f us/move\n", f / 1e6, f / n / 1e3
  printf "  ratio  %8.2f x floor (goal <= 1.0)\n", a / f
  printf "idle 10 s: voluntary context switches, main thread %d, all threads %d (goal 0 from the agent itself)\n", im, ia
}'
column() { cut -d' ' -f"$1" "$2" | median; }
awk -v s="$seconds" -v r="$rounds" -v a1000="$(column 1 "$scratch/fast")" -v f1000="$(column 2 "$scratch/fast")" \
    -v a125="$(column 1 "$scratch/slow")" \
    -v x0="$( [ -n "$xserver" ] && column 1 "$scratch/xserver-alone" || echo 0)" \
    -v xa="$( [ -n "$xserver" ] && column 1 "$scratch/xserver-agent" || echo 0)" 'BEGIN {
  printf "per second of motion, medians of %d rounds of %d s:\n", r, s
  printf "  agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  agent at 1,000 Hz %7.2f ms/s, bare client %7.2f ms/s: %.2fx (goal <= 1.0)\n", a1000 / s / 1e6, f1000 / s / 1e6, a1000 / f1000
  if (x0 > 0) printf "  X server at 1,000 Hz %7.2f ms/s alone, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%)\n", x0 / s / 1e6, xa / s / 1e6, (xa - x0) * 100 / x0
}'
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
