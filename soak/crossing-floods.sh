#!/usr/bin/env bash
# The crossing flood again and again, inside scripts/test-session, for an agent built with
# AddressSanitizer (whose slower main thread spends more of the flood waiting on the X server):
# RUNS times, one million XTest motion events across the open dial's edge, the agent pinned to one
# core beside a busy loop, then Escape. Fails when a flood wedges (the X server or the agent stop
# answering: the flood does not end within WEDGE seconds), when the dial is still open 100 ms after
# the Escape, or when the agent dies. Prints each run's flood time and closing time, and the worst.
# Usage: soak/crossing-floods.sh AGENT_BUILD [TOOL_BUILD]
#   AGENT_BUILD holds the agent (tavi); TOOL_BUILD the soak tools (default: the same folder).
set -euo pipefail
agent_build=$(cd "$1" && pwd)
tool_build=$(cd "${2:-$1}" && pwd)
runs=${RUNS:-20}
moves=${MOVES:-1000000}
wedge=${WEDGE:-300}

scratch=$(mktemp -d)
agent= busy=
cleanup() { for pid in $agent $busy; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/home/Downloads" "$scratch/config"
for i in $(seq 12); do echo "file $i" >"$scratch/home/Downloads/file $i.txt"; touch -d "@$((1700000000 + i))" "$scratch/home/Downloads/file $i.txt"; done

HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
  "$agent_build/tavi" >"$scratch/agent.log" 2>&1 &
agent=$!
sleep 4  # an ASan build takes a while to come up
kill -0 "$agent" || { echo "crossing-floods: the agent did not start" >&2; cat "$scratch/agent.log" >&2; exit 1; }

core=$(($(nproc) - 1))
taskset -pc "$core" "$agent" >/dev/null
taskset -c "$core" sh -c 'while :; do :; done' &
busy=$!

status=0 wedges=0 late=0 worst=0
for run in $(seq "$runs"); do
  started=$(date +%s%N)
  if timeout "$wedge" "$tool_build/soak/dial_flood" "$moves" 200 >"$scratch/run.out" 2>&1; then
    result=0
  else
    result=$?
  fi
  seconds=$(awk -v t=$(($(date +%s%N) - started)) 'BEGIN { printf "%.1f", t / 1e9 }')
  closed=$(sed -n 's/.*closed \([0-9]*\) ms after the Escape.*/\1/p' "$scratch/run.out")
  if [ "$result" = 124 ]; then
    echo "run $run: wedged: the flood had not ended after $wedge s" >&2
    wedges=$((wedges + 1)) status=1
    break  # a wedged server answers no later run
  elif [ -z "$closed" ]; then
    echo "run $run: no close after the Escape ($seconds s): $(cat "$scratch/run.out")" >&2
    late=$((late + 1)) status=1
  else
    echo "run $run: flood and Escape in $seconds s; dial gone $closed ms after the Escape"
    [ "$closed" -gt "$worst" ] && worst=$closed
    if [ "$closed" -gt 100 ]; then late=$((late + 1)) status=1; fi
  fi
  kill -0 "$agent" 2>/dev/null || { echo "crossing-floods: the agent died in run $run" >&2; cat "$scratch/agent.log" >&2; exit 1; }
done
echo "crossing floods: $runs runs of $moves moves; $wedges wedged, $late closed late (limit 100 ms) or not at all; slowest close $worst ms"
exit $status
