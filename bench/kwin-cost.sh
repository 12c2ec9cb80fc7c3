#!/usr/bin/env bash
# The KWin backend's pointer cost on KDE Plasma on Wayland, per second of motion: at 1,000 Hz
# against 125 Hz; against a bare Qt D-Bus client that has KWin run the same script for it and
# answers the same calls; and kwin_wayland's CPU with the agent's script against with none of
# ours. Measured in rounds that alternate which side goes first, with medians over them, each
# measured process on a core of its own (see process-stats.bash). Then idle wake-ups of the
# backend with its script loaded, and the latency of bringing a window forward.
# Runs its own headless kwin_wayland. Usage: bench/kwin-cost.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
program=$build/bench/kwin/kwin_pointer
if [ ! -x "$program" ]; then
  echo "kwin-cost: left out, $program is not built (it needs kwin_wayland and the tests)"
  exit 0
fi
if [ -z "${TAVI_KWIN_PID:-}" ]; then
  exec "$source/tests/kde/kwin-session" --entry "$build/tests/kde/applications/tavi-kwin-fake-input.desktop" "$0" "$build"
fi
rounds=${ROUNDS:-7}
kwin=$TAVI_KWIN_PID

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"
pin server "$kwin"
pinning kwin_wayland
machine_load

# Starts one side on its core in the background and sets `side` to its PID once its script
# reports.
start_side() {
  local out=$scratch/$1.$2.out role=agent
  [ "$1" = agent ] || role=reference
  pinned "$role" "$program" "$1" >"$out" 2>&1 &
  side=$!
  pids+=("$side")
  for _ in $(seq 100); do grep -q ready "$out" 2>/dev/null && return; sleep 0.05; done
  echo "kwin-cost: the $1 side did not start" >&2; cat "$out" >&2; exit 1
}
stop_side() { kill -TERM "$side"; wait "$side" 2>/dev/null || true; tail -1 "$scratch/$1.$2.out" >>"$scratch/$1.seen"; }

coproc input { pinned input "$build/tests/kwin_fake_input"; }
pids+=("$input_PID")
send() { echo "$1" >&"${input[1]}"; read -r answer <&"${input[0]}"; [ "$answer" = ok ]; }
send "move 960 540"

# Per second of motion, in rounds that alternate which goes first: KWin with no script of ours,
# each side at 1,000 Hz (KWin beside it), and the agent at 125 Hz. A headless KWin draws in
# software (Mesa's llvmpipe threads, most of its CPU while the pointer moves), whose cost swings
# with the frame timing whatever a script does: each line ends with KWin's CPU without them.
seconds=${SECONDS_OF_MOTION:-5}
renderer='^llvmpipe'
motion() {
  local rate=$1 before=() pid i=0 drawn; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  drawn=$(cpu_ns_less "$kwin" "$renderer")
  send "flood $((seconds * rate)) $rate 960 540"
  sleep 0.5
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo "$(($(cpu_ns_less "$kwin" "$renderer") - drawn))"
}
send "flood 1000 1000 960 540"  # past the first motion's setup
fast() { motion 1000 "$side" "$kwin" >>"$scratch/agent-fast"; }
slow() { motion 125 "$side" >>"$scratch/agent-slow"; }
agent_round() {
  start_side agent "motion$1"
  in_turn "$1" fast slow
  stop_side agent "motion$1"
}
floor_round() {
  start_side floor "motion$1"
  motion 1000 "$side" "$kwin" >>"$scratch/floor-fast"
  stop_side floor "motion$1"
}
for round in $(seq "$rounds"); do
  if ((round % 2)); then
    motion 1000 "$kwin" >>"$scratch/kwin-alone"; agent_round "$round"; floor_round "$round"
  else
    floor_round "$round"; agent_round "$round"; motion 1000 "$kwin" >>"$scratch/kwin-alone"
  fi
done
awk -v s="$seconds" -v r="$rounds" -v a1000="$(column 1 "$scratch/agent-fast")" -v x1000="$(column 2 "$scratch/agent-fast")" \
    -v a125="$(column 1 "$scratch/agent-slow")" -v f1000="$(column 1 "$scratch/floor-fast")" -v xf="$(column 2 "$scratch/floor-fast")" \
    -v x0="$(column 1 "$scratch/kwin-alone")" -v d0="$(column 2 "$scratch/kwin-alone")" -v d1000="$(column 3 "$scratch/agent-fast")" \
    -v df="$(column 3 "$scratch/floor-fast")" -v as="$(median <"$scratch/agent.seen")" -v fs="$(median <"$scratch/floor.seen")" 'BEGIN {
  n = s * 1000
  printf "KWin pointer cost per second of motion through fake input, medians of %d rounds of %d s (moves received in a round: agent %d, bare client %d):\n", r, s, as, fs
  printf "  (a) agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  (b) kwin_wayland at 1,000 Hz %7.2f ms/s with no script, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%); with the bare client %7.2f ms/s\n", x0 / s / 1e6, x1000 / s / 1e6, (x1000 - x0) * 100 / x0, xf / s / 1e6
  printf "      without the renderer threads %7.2f ms/s with no script, %7.2f ms/s with the agent: %+.1f %%; with the bare client %7.2f ms/s\n", d0 / s / 1e6, d1000 / s / 1e6, (d1000 - d0) * 100 / d0, df / s / 1e6
  printf "  (c) agent at 1,000 Hz %7.2f ms/s (%.2f us/move), bare client %7.2f ms/s (%.2f us/move): %.2fx (goal <= 1.0)\n", a1000 / s / 1e6, a1000 / n / 1e3, f1000 / s / 1e6, f1000 / n / 1e3, a1000 / f1000
}'
machine_load

kwin_idle_alone=$(idle_switches "$kwin")
start_side agent idle
agent=$side
sleep 2  # past the start
agent_idle=$(idle_switches "$agent")
kwin_idle_agent=$(idle_switches "$kwin")
kill -TERM "$agent"; wait "$agent" 2>/dev/null || true

read -r activation round_trip activation_runs < <("$program" activation "${RUNS:-41}")

echo "idle 10 s, voluntary context switches: agent $agent_idle; kwin_wayland $kwin_idle_alone without the agent, $kwin_idle_agent with it"
echo "window activation through a one-shot script: median $activation ms of $activation_runs (a plain round trip to KWin: $round_trip ms)"
