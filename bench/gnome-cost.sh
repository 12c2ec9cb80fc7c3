#!/usr/bin/env bash
# The agent's pointer cost on GNOME on Wayland, against a floor from the same run: a bare Qt D-Bus
# client holding the agent's name and receiving the same signals; the extension's CPU in
# gnome-shell per move beside gnome-shell's with no one to send to; idle wake-ups; and shake to
# dial with 1,000 files. Runs its own headless gnome-shell. Usage: bench/gnome-cost.sh [BUILD]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TAVI_GNOME_SHELL_PID:-}" ]; then
  exec "$source/tests/gnome/gnome-shell-session" "$build/gnome-extension" "$0" "$build"
fi
moves=${MOVES:-10000}
rate=${RATE:-1000}
shell=$TAVI_GNOME_SHELL_PID

source "$(dirname "$0")/scratch.bash"
source "$(dirname "$0")/process-stats.bash"

# CPU nanoseconds that PIDs spend while MOVES pointer moves are sent.
during_flood() {
  local before=() after=() pid
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  "$build/bench/gnome/gnome_input" flood "$moves" "$rate"
  sleep 0.5
  for pid in "$@"; do after+=("$(cpu_ns "$pid")"); done
  local i
  for i in "${!before[@]}"; do echo $((after[i] - before[i])); done
}

seconds=${SECONDS_OF_MOTION:-5}
rounds=${ROUNDS:-3}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
column() { cut -d' ' -f"$1" "$2" | median; }
# CPU nanoseconds of each PID over `seconds` of motion at RATE moves a second, on one line.
during_motion() {
  local rate=$1 before=() pid i=0; shift
  for pid in "$@"; do before+=("$(cpu_ns "$pid")"); done
  "$build/bench/gnome/gnome_input" flood $((seconds * rate)) "$rate"
  sleep 0.5
  for pid in "$@"; do echo -n "$(($(cpu_ns "$pid") - before[i])) "; i=$((i + 1)); done
  echo
}

# No one holds the agent's name: the extension watches nothing.
shell_idle_alone=$(idle_switches "$shell")
shell_alone=$(during_flood "$shell")
for _ in $(seq "$rounds"); do during_motion 1000 "$shell" >>"$scratch/shell-alone"; done

"$build/bench/gnome/bus_floor" >"$scratch/floor.out" &
pids+=($!); floor=$!
sleep 1
read -r shell_floor floor_cpu < <(during_flood "$shell" "$floor" | paste -sd' ')
for _ in $(seq "$rounds"); do during_motion 1000 "$floor" >>"$scratch/floor-fast"; done
kill -TERM "$floor"; wait "$floor" 2>/dev/null || true
floor_seen=$(cat "$scratch/floor.out")

mkdir -p "$scratch/home/Downloads" "$scratch/config"
for i in $(seq 1000); do : >"$scratch/home/Downloads/file-$i.txt"; done
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$build/tavi" >"$scratch/agent.log" 2>&1 &
pids+=($!); agent=$!
sleep 3
kill -0 "$agent" || { echo "gnome-cost: the agent did not start"; cat "$scratch/agent.log"; exit 1; }
agent_idle=$(idle_switches "$agent")
shell_idle_agent=$(idle_switches "$shell")
read -r shell_agent agent_cpu < <(during_flood "$shell" "$agent" | paste -sd' ')
for _ in $(seq "$rounds"); do
  during_motion 1000 "$agent" "$shell" >>"$scratch/agent-fast"
  during_motion 125 "$agent" >>"$scratch/agent-slow"
done
read -r dial_median dial_runs < <("$build/bench/gnome/gnome_input" shake-to-dial "${RUNS:-21}")

awk -v n="$moves" -v rate="$rate" -v seen="$floor_seen" -v a="$agent_cpu" -v f="$floor_cpu" \
    -v s0="$shell_alone" -v sf="$shell_floor" -v sa="$shell_agent" \
    -v ia="$agent_idle" -v is0="$shell_idle_alone" -v isa="$shell_idle_agent" \
    -v dm="$dial_median" -v dr="$dial_runs" 'BEGIN {
  printf "GNOME pointer cost: %d moves at %d/s through RemoteDesktop (floor client saw %d signals)\n", n, rate, seen
  printf "  agent        %8.1f ms CPU  %6.2f us/move\n", a / 1e6, a / n / 1e3
  printf "  bare client  %8.1f ms CPU  %6.2f us/move\n", f / 1e6, f / n / 1e3
  printf "  ratio        %8.2f x bare client (goal <= 1.0)\n", a / f
  printf "  gnome-shell, no one connected  %8.1f ms  %6.2f us/move\n", s0 / 1e6, s0 / n / 1e3
  printf "  gnome-shell, bare client       %8.1f ms  %6.2f us/move (extension +%.2f us/move)\n", sf / 1e6, sf / n / 1e3, (sf - s0) / n / 1e3
  printf "  gnome-shell, agent             %8.1f ms  %6.2f us/move (extension +%.2f us/move)\n", sa / 1e6, sa / n / 1e3, (sa - s0) / n / 1e3
  printf "idle 10 s, voluntary context switches: agent %d; gnome-shell %d with no agent, %d with the agent\n", ia, is0, isa
  printf "shake to dial mapped, 1,000 files: median %.2f ms of %d shakes\n", dm, dr
}'
awk -v s="$seconds" -v r="$rounds" -v a1000="$(column 1 "$scratch/agent-fast")" -v x1000="$(column 2 "$scratch/agent-fast")" \
    -v a125="$(column 1 "$scratch/agent-slow")" -v f1000="$(column 1 "$scratch/floor-fast")" \
    -v x0="$(column 1 "$scratch/shell-alone")" 'BEGIN {
  printf "per second of motion, medians of %d rounds of %d s:\n", r, s
  printf "  agent at 1,000 Hz %7.2f ms/s, at 125 Hz %7.2f ms/s: %.2fx (goal <= 1.2)\n", a1000 / s / 1e6, a125 / s / 1e6, a1000 / a125
  printf "  agent at 1,000 Hz %7.2f ms/s, bare client %7.2f ms/s: %.2fx (goal <= 1.0)\n", a1000 / s / 1e6, f1000 / s / 1e6, a1000 / f1000
  printf "  gnome-shell at 1,000 Hz %7.2f ms/s with no one connected, %7.2f ms/s with the agent: %+.1f %% (goal <= 5 %%)\n", x0 / s / 1e6, x1000 / s / 1e6, (x1000 - x0) * 100 / x0
}'
