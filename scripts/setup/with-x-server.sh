#!/usr/bin/env bash
# Runs a command in an X server of its own (Xvfb) with a window manager, then stops both.
# Usage: scripts/setup/with-x-server.sh COMMAND [ARGS...]; the command finds the server in DISPLAY.
set -euo pipefail

# Xvfb picks a free display itself and writes its number, so servers started side by side never clash.
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "${wm:-}" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$number" "${wmlog:-}"
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$number" ] && break
  sleep 0.05
done
[ -s "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$number")"
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb does not answer on $DISPLAY"; exit 1; }
wmlog=$(mktemp)
wm_ready() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'; }
for _ in 1 2 3; do   # started again if it gave up, as it may when the machine is busy
  openbox >>"$wmlog" 2>&1 &
  wm=$!
  for _ in $(seq 1 200); do   # ready once it has told the root window what it supports
    wm_ready && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  wm_ready && break
  kill "$wm" 2>/dev/null || true
done
wm_ready || {
  echo "the window manager did not start on $DISPLAY:"
  cat "$wmlog"
  exit 1
}
"$@"
