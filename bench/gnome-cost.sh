#!/usr/bin/env bash
# The agent's pointer cost on GNOME on Wayland, per second of motion: at 1,000 Hz against 125 Hz;
# against a bare Qt D-Bus client that receives the same signals beside it (the extension sends
# them to the agent alone; the bare client eavesdrops on them, which the session's own bus
# allows); and gnome-shell's CPU with the agent against with no one to send to. Measured in rounds
# that alternate which side goes first, with medians over them, each measured process on a core of
# its own (see process-stats.bash). Then idle wake-ups, and shake to dial with 1,000 files. Runs
# its own headless gnome-shell. Usage: bench/gnome-cost.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TAVI_GNOME_SHELL_PID:-}" ]; then
  exec "$source/tests/gnome/gnome-shell-session" "$build/gnome-extension" "$0" "$build"
fi
shell=$TAVI_GNOME_SHELL_PID

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"

seconds=${SECONDS_OF_MOTION:-5}
rounds=${ROUNDS:-7}
pin server "$shell"
pinning gnome-shell
machine_load
# A headless gnome-shell draws its frames in software (Mesa's llvmpipe threads), whose cost swings
# with the frame timing whatever the extension does: gnome-shell's CPU is also given without them.
renderer='^llvmpipe'
# CPU nanoseconds of each PID over `seconds` of motion at RATE moves a second, on one line, then
# gnome-shell's without its renderer's threads.
during_motion() {
  local rate=$1 before=() pid i=0; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  local drawn
  drawn=$(cpu_ns_less "$shell" "$renderer")
  (pinned input "$build/bench/gnome/gnome_input" flood $((seconds * rate)) "$rate")
  sleep 0.5
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo "$(($(cpu_ns_less "$shell" "$renderer") - drawn))"
}
mkdir -p "$scratch/home/Downloads" "$scratch/config"
for i in $(seq 1000); do : >"$scratch/home/Downloads/file-$i.txt"; done

# Rounds: gnome-shell moved at 1,000 Hz with no agent (the extension then watches nothing); and
# an agent of its own, which gets the motion at 1,000 Hz beside the bare client, then alone at
# 1,000 Hz (gnome-shell's cost with the agent) and at 125 Hz.
(pinned input "$build/bench/gnome/gnome_input" flood 1000 1000)  # past the first motion's setup
alone() { during_motion 1000 "$shell" >>"$scratch/shell-alone"; }
with_agent() {
  start_agent
  beside_bare_client "$build/bench/gnome/bus_floor"
  in_turn "$1" fast slow
  stop "$agent"
}
fast() { during_motion 1000 "$agent" "$shell" >>"$scratch/agent-fast"; }
slow() { during_motion 125 "$agent" >>"$scratch/agent-slow"; }
for round in $(seq "$rounds"); do in_turn "$round" alone with_agent; done
awk -v s="$seconds" -v r="$rounds" -v seen="$(median <"$scratch/floor.seen")" \
    -v a1000="$(column 1 "$scratch/agent-fast")" -v x1000="$(column 2 "$scratch/agent-fast")" \
    -v a125="$(column 1 "$scratch/agent-slow")" -v ab="$(column 1 "$scratch/beside")" -v fb="$(column 2 "$scratch/beside")" \
    -v x0="$(column 1 "$scratch/shell-alone")" -v d0="$(column 2 "$scratch/shell-alone")" -v d1000="$(column 3 "$scratch/agent-fast")" 'BEGIN {
  n = s * 1000
  printf "GNOME pointer cost per second of motion through RemoteDesktop, medians of %d rounds of %d s (the bare client got %d signals for %d moves):\n", r, s, seen, n
  printf "  (a) agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  (b) gnome-shell at 1,000 Hz %7.2f ms/s with no agent, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%)\n", x0 / s / 1e6, x1000 / s / 1e6, (x1000 - x0) * 100 / x0
  printf "      without the renderer threads %7.2f ms/s with no agent, %7.2f ms/s with the agent: %+.1f %%\n", d0 / s / 1e6, d1000 / s / 1e6, (d1000 - d0) * 100 / d0
  printf "  (c) agent at 1,000 Hz %7.2f ms/s (%.2f us/move), bare client beside it %7.2f ms/s (%.2f us/move): %.2fx (goal <= 1.0)\n", ab / s / 1e6, ab / n / 1e3, fb / s / 1e6, fb / n / 1e3, ab / fb
}'
machine_load

shell_idle_alone=$(idle_switches "$shell")
start_agent
agent_idle=$(idle_switches "$agent")
shell_idle_agent=$(idle_switches "$shell")
read -r dial_median dial_runs < <("$build/bench/gnome/gnome_input" shake-to-dial "${RUNS:-21}")
echo "idle 10 s, voluntary context switches: agent $agent_idle; gnome-shell $shell_idle_alone with no agent, $shell_idle_agent with the agent"
echo "shake to dial mapped, 1,000 files: median $dial_median ms of $dial_runs shakes"
