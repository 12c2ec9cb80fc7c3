#!/usr/bin/env bash
# Runs the layer-shell dial benchmark in a headless KWin of its own at scale 2 (no XWayland, no
# input): a runtime folder of mode 700, a private session bus, KWin from a copy of the binary
# without its file capability (still named kwin_wayland, which KWin insists on); stopped by PID.
# Usage: bench/layer-shell-dial.sh BUILD_DIR
set -uo pipefail
build=$(realpath "${1:?usage: layer-shell-dial.sh BUILD_DIR}")
session=$(mktemp -d "${TMPDIR:-/tmp}/tavi-kwin-bench.XXXXXX")
chmod 700 "$session"
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$session"
}
trap stop EXIT
mkdir -m 700 "$session/runtime" && mkdir "$session/bin"
cp /usr/bin/kwin_wayland "$session/bin/kwin_wayland"
export XDG_RUNTIME_DIR=$session/runtime HOME=$session XDG_CONFIG_HOME=$session/config
unset WAYLAND_DISPLAY DISPLAY
dbus-run-session -- "$session/bin/kwin_wayland" --virtual --width 1920 --height 1080 --scale 2 \
  --socket wayland-bench --no-lockscreen >"$session/kwin.log" 2>&1 &
pids+=($!)
# KWin is the bus runner's child, and stopped by its own PID too.
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-bench" ] && break; sleep 0.05; done
for pid in $(cat /proc/"${pids[0]}"/task/*/children 2>/dev/null); do
  [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = kwin_wayland ] && pids+=("$pid")
done
[ -S "$XDG_RUNTIME_DIR/wayland-bench" ] || { echo "kwin_wayland did not start:" >&2; tail "$session/kwin.log" >&2; exit 1; }
WAYLAND_DISPLAY=wayland-bench "$build/bench/kde/layer_shell_dial"
