#!/usr/bin/env bash
# The agent's pointer cost on a real X server, against a floor measured in the same run: a bare
# Xlib client that receives the same events. Also the agent's wake-ups while the pointer is still.
# Needs a display: run it inside scripts/test-session. Usage: bench/agent-cost.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
moves=${MOVES:-10000}
rate=${RATE:-1000}

scratch=$(mktemp -d)
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/home/Downloads" "$scratch/config"

# CPU nanoseconds of every thread of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
# Voluntary context switches of the main thread, and of all threads.
switches_main() { awk '/^voluntary_ctxt_switches/ {print $2}' /proc/"$1"/status; }
switches_all() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }

"$build/bench/tools/pointer_floor" >"$scratch/floor.out" &
pids+=($!); floor=$!
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$build/tavi" >"$scratch/agent.log" 2>&1 &
pids+=($!); agent=$!
sleep 2
kill -0 "$agent" || { echo "agent-cost: the agent did not start"; cat "$scratch/agent.log"; exit 1; }

# Idle first: nothing moves for 10 s.
main0=$(switches_main "$agent"); all0=$(switches_all "$agent")
sleep 10
main1=$(switches_main "$agent"); all1=$(switches_all "$agent")

agent0=$(cpu_ns "$agent"); floor0=$(cpu_ns "$floor")
"$build/bench/tools/pointer_mover" "$moves" "$rate"
sleep 0.5
agent1=$(cpu_ns "$agent"); floor1=$(cpu_ns "$floor")
kill -TERM "$floor"; wait "$floor" 2>/dev/null || true
seen=$(tail -1 "$scratch/floor.out")

awk -v a=$((agent1 - agent0)) -v f=$((floor1 - floor0)) -v n="$moves" -v seen="$seen" \
    -v im=$((main1 - main0)) -v ia=$((all1 - all0)) 'BEGIN {
  printf "pointer cost: %d moves at %s/s (floor client saw %s)\n", n, ENVIRON["RATE"] ? ENVIRON["RATE"] : 1000, seen
  printf "  agent  %8.1f ms CPU  %6.2f us/move\n", a / 1e6, a / n / 1e3
  printf "  floor  %8.1f ms CPU  %6.2f us/move\n", f / 1e6, f / n / 1e3
  printf "  ratio  %8.2f x floor (goal <= 1.5)\n", a / f
  printf "idle 10 s: voluntary context switches, main thread %d, all threads %d (goal 0 from the agent itself)\n", im, ia
}'
