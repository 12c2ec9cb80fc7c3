#!/usr/bin/env bash
# The wlroots backend's pointer cost on sway, against a floor from the same run: a bare
# libwayland client holding the same cursor sessions (bench/wlroots/wlroots_pointer floor). Each
# in turn, the agent and the bare client get the same flood of XTest moves on sway's outer X
# server, in rounds that alternate which goes first; the figures are medians over the rounds,
# sway's beside its cost with no client of ours. Then the agent's idle wake-ups. Runs its own
# sway (tests/wlroots/wlroots-session). A cursor session reports at most one position per frame
# of the output (60 Hz here), so the moves come at 50 per second, each one position.
# Usage: bench/wlroots-cost.sh [BUILD]  (MOVES, RATE and ROUNDS in the environment)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
program=$build/bench/wlroots/wlroots_pointer
if [ ! -x "$program" ]; then
  echo "wlroots-cost: left out, $program is not built (it needs sway and the tests)"
  exit 0
fi
if [ -z "${TAVI_COMPOSITOR_PID:-}" ]; then
  exec "$source/tests/wlroots/wlroots-session" "$0" "$build"
fi
moves=${MOVES:-500}
rate=${RATE:-50}
rounds=${ROUNDS:-5}
compositor=$TAVI_COMPOSITOR_PID

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The bare client tells whether the compositor has cursor sessions at all.
"$program" floor >"$scratch/probe" 2>&1 &
probe=$!
for _ in $(seq 100); do grep -q ready "$scratch/probe" 2>/dev/null && break; kill -0 "$probe" 2>/dev/null || break; sleep 0.05; done
if ! grep -q ready "$scratch/probe"; then
  echo "wlroots-cost: left out, this $TAVI_COMPOSITOR has no cursor sessions"
  exit 0
fi
kill -TERM "$probe"; wait "$probe" 2>/dev/null || true

mkdir -p "$scratch/home/Downloads"
# Starts one side in the background and sets `side` to its PID once it holds its sessions.
start_side() {
  local out=$scratch/$1.$2.out
  if [ "$1" = agent ]; then
    HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config "$build/tavi" >"$out" 2>&1 &
    side=$!
    sleep 2  # past its start and its check of the pointer
    kill -0 "$side" || { echo "wlroots-cost: the agent did not start" >&2; cat "$out" >&2; exit 1; }
  else
    "$program" floor >"$out" 2>&1 &
    side=$!
    for _ in $(seq 100); do grep -q ready "$out" 2>/dev/null && break; sleep 0.05; done
  fi
  pids+=("$side")
}

# CPU nanoseconds of PID and of the compositor while MOVES moves are sent.
flood() {
  local before compositor_before
  before=$(cpu_ns "$1") compositor_before=$(cpu_ns "$compositor")
  "$program" flood "$moves" "$rate" 640 360
  sleep 0.5
  echo "$(($(cpu_ns "$1") - before)) $(($(cpu_ns "$compositor") - compositor_before))"
}

measure() {
  start_side "$1" "$2"
  flood "$side" >>"$scratch/$1.cpu"
  kill -TERM "$side"
  wait "$side" 2>/dev/null || true
  [ "$1" = floor ] && tail -1 "$scratch/$1.$2.out" >>"$scratch/floor.seen"
  return 0
}

measure_agent() { measure agent "$1"; }
measure_floor() { measure floor "$1"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$program" flood 100 "$rate" 640 360  # the X11 backend's first moves
# The compositor with no client of ours, in every round too: what the moves cost it anyway.
for round in $(seq "$rounds"); do
  flood "$compositor" >>"$scratch/alone.cpu"
  in_turn "$round" measure_agent measure_floor
done

compositor_idle_alone=$(idle_switches "$compositor")
start_side agent idle
agent=$side
agent_idle=$(idle_switches "$agent")
compositor_idle_agent=$(idle_switches "$compositor")
kill -TERM "$agent"; wait "$agent" 2>/dev/null || true

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
awk -v n="$moves" -v rate="$rate" -v rounds="$rounds" -v name="$TAVI_COMPOSITOR" \
    -v a="$(column 1 "$scratch/agent.cpu")" -v f="$(column 1 "$scratch/floor.cpu")" \
    -v ca="$(column 2 "$scratch/agent.cpu")" -v cf="$(column 2 "$scratch/floor.cpu")" -v c0="$(column 2 "$scratch/alone.cpu")" \
    -v fs="$(median <"$scratch/floor.seen")" \
    -v load="$load_before / $load_after on $(nproc) cores" -v ia="$agent_idle" -v ic0="$compositor_idle_alone" -v ica="$compositor_idle_agent" 'BEGIN {
  printf "wlroots pointer cost: %d moves at %d/s through XTest into %s, medians of %d rounds (the bare client saw %d positions)\n", n, rate, name, rounds, fs
  printf "  agent        %8.1f ms CPU  %6.2f us/move\n", a / 1e6, a / n / 1e3
  printf "  bare client  %8.1f ms CPU  %6.2f us/move\n", f / 1e6, f / n / 1e3
  printf "  ratio        %8.2f x bare client (goal <= 1.0)\n", a / f
  printf "  %s, no client          %8.1f ms  %6.2f us/move\n", name, c0 / 1e6, c0 / n / 1e3
  printf "  %s, bare client        %8.1f ms  %6.2f us/move (%+.1f %%)\n", name, cf / 1e6, cf / n / 1e3, (cf - c0) * 100 / c0
  printf "  %s, agent              %8.1f ms  %6.2f us/move (%+.1f %%, goal <= 5 %%)\n", name, ca / 1e6, ca / n / 1e3, (ca - c0) * 100 / c0
  printf "machine load (1, 5, 15 min) before / after: %s\n", load
  printf "idle 10 s, voluntary context switches: agent %d; %s %d without the agent, %d with it\n", ia, name, ic0, ica
}'
