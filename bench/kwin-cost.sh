#!/usr/bin/env bash
# The KWin backend's pointer cost on KDE Plasma on Wayland, against a floor from the same run: a
# bare Qt D-Bus client that has KWin run the same script for it and answers the same calls. Each
# gets the same flood of fake-input moves in turn, in rounds that alternate which goes first; the
# figures are medians over the rounds, KWin's beside its cost with no script of ours. Then idle
# wake-ups of the backend with its script loaded, and the latency of bringing a window forward.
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
moves=${MOVES:-10000}
rate=${RATE:-1000}
rounds=${ROUNDS:-5}
kwin=$TAVI_KWIN_PID

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Starts one side in the background and sets `side` to its PID once its script reports.
start_side() {
  local out=$scratch/$1.$2.out
  "$program" "$1" >"$out" 2>&1 &
  side=$!
  pids+=("$side")
  for _ in $(seq 100); do grep -q ready "$out" 2>/dev/null && return; sleep 0.05; done
  echo "kwin-cost: the $1 side did not start" >&2; cat "$out" >&2; exit 1
}

coproc input { "$build/tests/kwin_fake_input"; }
pids+=("$input_PID")
send() { echo "$1" >&"${input[1]}"; read -r answer <&"${input[0]}"; [ "$answer" = ok ]; }
send "move 960 540"

# CPU nanoseconds of PID and of KWin while MOVES moves are sent.
flood() {
  local before kwin_before
  before=$(cpu_ns "$1") kwin_before=$(cpu_ns "$kwin")
  send "flood $moves $rate 960 540"
  sleep 0.5
  echo "$(($(cpu_ns "$1") - before)) $(($(cpu_ns "$kwin") - kwin_before))"
}

# One side's round: its CPU and KWin's during a flood, and how many moves it received.
measure() {
  start_side "$1" "$2"
  flood "$side" >>"$scratch/$1.cpu"
  kill -TERM "$side"
  wait "$side" 2>/dev/null || true
  tail -1 "$scratch/$1.$2.out" >>"$scratch/$1.seen"
}

# KWin with no script of ours: what the moves cost it anyway.
read -r _ kwin_alone < <(flood "$kwin")
for round in $(seq "$rounds"); do
  if ((round % 2)); then measure agent "$round"; measure floor "$round"
  else measure floor "$round"; measure agent "$round"; fi
done

# Per second of motion: KWin with no script of ours, then each side at 1,000 Hz (KWin beside
# the agent's), and the agent at 125 Hz.
seconds=${SECONDS_OF_MOTION:-5}
motion() {
  local rate=$1 before=() pid i=0; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  send "flood $((seconds * rate)) $rate 960 540"
  sleep 0.5
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo
}
for round in $(seq "$rounds"); do
  motion 1000 "$kwin" >>"$scratch/kwin-alone"
  start_side agent "motion$round"
  motion 1000 "$side" "$kwin" >>"$scratch/agent-fast"
  motion 125 "$side" >>"$scratch/agent-slow"
  kill -TERM "$side"; wait "$side" 2>/dev/null || true
  start_side floor "motion$round"
  motion 1000 "$side" >>"$scratch/floor-fast"
  kill -TERM "$side"; wait "$side" 2>/dev/null || true
done

kwin_idle_alone=$(idle_switches "$kwin")
start_side agent idle
agent=$side
sleep 2  # past the start
agent_idle=$(idle_switches "$agent")
kwin_idle_agent=$(idle_switches "$kwin")
kill -TERM "$agent"; wait "$agent" 2>/dev/null || true

read -r activation round_trip activation_runs < <("$program" activation "${RUNS:-41}")

column() { cut -d' ' -f"$1" "$2" | median; }
awk -v n="$moves" -v rate="$rate" -v rounds="$rounds" \
    -v a="$(column 1 "$scratch/agent.cpu")" -v f="$(column 1 "$scratch/floor.cpu")" \
    -v ka="$(column 2 "$scratch/agent.cpu")" -v kf="$(column 2 "$scratch/floor.cpu")" -v k0="$kwin_alone" \
    -v as="$(median <"$scratch/agent.seen")" -v fs="$(median <"$scratch/floor.seen")" \
    -v ia="$agent_idle" -v ik0="$kwin_idle_alone" -v ika="$kwin_idle_agent" \
    -v act="$activation" -v rt="$round_trip" -v ar="$activation_runs" 'BEGIN {
  printf "KWin pointer cost: %d moves at %d/s through fake input, medians of %d rounds (agent saw %d, bare client %d)\n", n, rate, rounds, as, fs
  printf "  agent        %8.1f ms CPU  %6.2f us/move\n", a / 1e6, a / n / 1e3
  printf "  bare client  %8.1f ms CPU  %6.2f us/move\n", f / 1e6, f / n / 1e3
  printf "  ratio        %8.2f x bare client (goal <= 1.0)\n", a / f
  printf "  kwin_wayland, no script        %8.1f ms  %6.2f us/move\n", k0 / 1e6, k0 / n / 1e3
  printf "  kwin_wayland, bare client      %8.1f ms  %6.2f us/move (script +%.2f us/move)\n", kf / 1e6, kf / n / 1e3, (kf - k0) / n / 1e3
  printf "  kwin_wayland, agent            %8.1f ms  %6.2f us/move (script +%.2f us/move)\n", ka / 1e6, ka / n / 1e3, (ka - k0) / n / 1e3
  printf "idle 10 s, voluntary context switches: agent %d; kwin_wayland %d without the agent, %d with it\n", ia, ik0, ika
  printf "window activation through a one-shot script: median %.2f ms of %d (a plain round trip to KWin: %.3f ms)\n", act, ar, rt
}'
awk -v s="$seconds" -v r="$rounds" -v a1000="$(column 1 "$scratch/agent-fast")" -v x1000="$(column 2 "$scratch/agent-fast")" \
    -v a125="$(column 1 "$scratch/agent-slow")" -v f1000="$(column 1 "$scratch/floor-fast")" \
    -v x0="$(column 1 "$scratch/kwin-alone")" 'BEGIN {
  printf "per second of motion, medians of %d rounds of %d s:\n", r, s
  printf "  agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  agent at 1,000 Hz %7.2f ms/s, bare client %7.2f ms/s: %.2fx (goal <= 1.0)\n", a1000 / s / 1e6, f1000 / s / 1e6, a1000 / f1000
  printf "  kwin_wayland at 1,000 Hz %7.2f ms/s with no script, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%)\n", x0 / s / 1e6, x1000 / s / 1e6, (x1000 - x0) * 100 / x0
}'
