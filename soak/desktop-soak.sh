#!/usr/bin/env bash
# The desktop agent over a long day, inside scripts/test-session:
#  1. 1,000 dial sessions driven through XTest (soak/dial_driver): resident memory, file
#     descriptors, threads, X windows, grabs held and idle wake-ups at the 100th and the
#     1,000th session.
#     Fails when memory grew by 1 MB or more, or any count grew.
#  2. A pointer flood: one million XTest motion events as fast as they go. The agent's CPU per
#     event; its CPU in the two seconds after the flood (a backlog would keep it busy); and a
#     shake right after must still open the dial.
#  3. The same flood over an open dial (its pop-up then receives every move as well, and redraws
#     as the hovered position changes): Escape right after must close it within 2 s, and the
#     agent must not keep what it received (a queue left behind would).
# Usage: soak/desktop-soak.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
sessions=${SESSIONS:-1000}
moves=${MOVES:-1000000}

scratch=$(mktemp -d)
agent= floor= busy=
cleanup() { for pid in $agent $floor $busy; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -p "$scratch/home/Downloads" "$scratch/config"
for i in $(seq 12); do echo "file $i" >"$scratch/home/Downloads/file $i.txt"; touch -d "@$((1700000000 + i))" "$scratch/home/Downloads/file $i.txt"; done

rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
now_ns() { date +%s%N; }

HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$build/tavi" >"$scratch/agent.log" 2>&1 &
agent=$!
sleep 2
kill -0 "$agent" || { echo "desktop-soak: the agent did not start" >&2; cat "$scratch/agent.log" >&2; exit 1; }

echo "== $sessions dial sessions"
"$build/soak/dial_driver" "$agent" "$sessions" 100 "$sessions" | tee "$scratch/sessions.out"
status=0
awk -v last="$sessions" '
  $1 == "session" { for (i = 3; i < NF; i += 2) v[$2, $i] = $(i + 1) }
  END {
    growth = v[last, "rss_kb"] - v[100, "rss_kb"]
    printf "rss growth 100th -> %dth session: %+d kB (limit < 1024 kB)\n", last, growth
    bad = growth >= 1024
    n = split("fds threads x_windows grabs", keys, " ")
    for (k = 1; k <= n; k++) {
      d = v[last, keys[k]] - v[100, keys[k]]
      printf "%s: %d -> %d (%+d)\n", keys[k], v[100, keys[k]], v[last, keys[k]], d
      if (d > 0) bad = 1
    }
    printf "idle wake-ups per second: %d -> %d\n", v[100, "idle_wakeups_per_s"], v[last, "idle_wakeups_per_s"]
    if (v[last, "idle_wakeups_per_s"] > v[100, "idle_wakeups_per_s"] + 2) bad = 1
    exit bad
  }' "$scratch/sessions.out" || status=1

# One flood, measured against a bare Xlib client receiving the same events
# (bench/tools/pointer_floor). Prints the agent's resident memory growth last.
flood() {
  "$build/bench/tools/pointer_floor" >"$scratch/floor.out" &
  floor=$!
  sleep 1
  local rss0 rss1 cpu0 cpu1 cpu2 cpu3 floor0 floor1 t0 t1
  rss0=$(rss_kb "$agent")
  cpu0=$(cpu_ns "$agent"); floor0=$(cpu_ns "$floor"); t0=$(now_ns)
  "$build/bench/tools/pointer_mover" "$moves" 0
  t1=$(now_ns); cpu1=$(cpu_ns "$agent"); floor1=$(cpu_ns "$floor")
  sleep 1; cpu2=$(cpu_ns "$agent")
  sleep 1; cpu3=$(cpu_ns "$agent")
  kill -TERM "$floor"; wait "$floor" 2>/dev/null || true
  rss1=$(rss_kb "$agent")
  awk -v n="$moves" -v d=$((cpu1 - cpu0)) -v t=$((t1 - t0)) -v a=$((cpu2 - cpu1)) -v b=$((cpu3 - cpu2)) \
      -v f=$((floor1 - floor0)) -v r0="$rss0" -v r1="$rss1" 'BEGIN {
    printf "sent in %.2f s (%.0f events/s); agent CPU %.1f ms = %.2f us/event\n", t / 1e9, n / (t / 1e9), d / 1e6, d / n / 1e3
    printf "floor client CPU %.1f ms = %.2f us/event; agent %.2f x floor\n", f / 1e6, f / n / 1e3, d / f
    printf "agent CPU after the flood: %.1f ms in the 1st second, %.1f ms in the 2nd\n", a / 1e6, b / 1e6
    printf "rss before/after the flood: %d / %d kB\n", r0, r1
    exit (b > 50e6)
  }' >&2 || { echo "desktop-soak: the agent is still working off the flood" >&2; status=1; }
  echo $((rss1 - rss0))
}

# Twice: a first flood may raise buffers to their high-water mark; a queue would grow again.
for round in 1 2; do
  echo "== pointer flood $round: $moves XTest motion events, as fast as they go"
  growth=$(flood)
  if [ "$round" = 2 ] && [ "$growth" -ge 1024 ]; then
    echo "desktop-soak: the second flood grew the agent by $growth kB" >&2; status=1
  fi
done
echo "== $moves XTest motion events over the open dial"
rss0=$(rss_kb "$agent"); cpu0=$(cpu_ns "$agent")
"$build/soak/dial_flood" "$moves" || status=1
cpu1=$(cpu_ns "$agent"); sleep 2; cpu2=$(cpu_ns "$agent")
rss1=$(rss_kb "$agent")
awk -v n="$moves" -v d=$((cpu1 - cpu0)) -v a=$((cpu2 - cpu1)) -v r0="$rss0" -v r1="$rss1" 'BEGIN {
  printf "agent CPU %.2f us/event; %.1f ms in the 2 s after; rss before/after: %d / %d kB\n", d / n / 1e3, a / 1e6, r0, r1
  exit (r1 - r0 >= 10240)
}' || { echo "desktop-soak: the agent kept 10 MB or more after the flood over the dial" >&2; status=1; }

core=$(($(nproc) - 1))
taskset -pc "$core" "$agent" >/dev/null
taskset -c "$core" sh -c 'while :; do :; done' &
busy=$!
for round in 1 2; do
  echo "== crossing flood $round: $moves XTest motion events across the open dial's edge, on core $core with a busy loop"
  taskset -c "$core" "$build/bench/tools/pointer_floor" >"$scratch/floor.out" &
  floor=$!
  sleep 1
  rss0=$(rss_kb "$agent"); cpu0=$(cpu_ns "$agent"); floor0=$(cpu_ns "$floor")
  "$build/soak/dial_flood" "$moves" 200 | tee "$scratch/crossing.out" || status=1
  cpu1=$(cpu_ns "$agent"); floor1=$(cpu_ns "$floor")
  kill -TERM "$floor"; wait "$floor" 2>/dev/null || true
  floor=
  rss1=$(rss_kb "$agent")
  closed=$(sed -n 's/.*closed \([0-9]*\) ms after the Escape.*/\1/p' "$scratch/crossing.out")
  awk -v n="$moves" -v d=$((cpu1 - cpu0)) -v f=$((floor1 - floor0)) -v r0="$rss0" -v r1="$rss1" -v closed="${closed:-none}" 'BEGIN {
    printf "agent CPU %.2f us/event; floor client %.2f us/event; agent %.2f x floor (limit 1.5)\n", d / n / 1e3, f / n / 1e3, d / f
    printf "rss before/after: %d / %d kB (%+d kB, limit < 5120 kB); dial gone %s ms after the Escape (limit 100)\n", r0, r1, r1 - r0, closed
    exit (d > 1.5 * f || r1 - r0 >= 5120 || closed == "none" || closed > 100)
  }' || { echo "desktop-soak: the crossing flood $round missed a goal" >&2; status=1; }
done
kill "$busy"; wait "$busy" 2>/dev/null || true
busy=
taskset -pc "0-$core" "$agent" >/dev/null

if "$build/soak/dial_driver" "$agent" 1 | tee "$scratch/after.out"; then
  echo "shake after the flood: dial shown ($(awk '/slowest/ {print $4}' "$scratch/after.out") ms from the first stroke)"
else
  echo "desktop-soak: no dial after the flood" >&2; status=1
fi

kill -0 "$agent" || { echo "desktop-soak: the agent died" >&2; status=1; }
exit $status
