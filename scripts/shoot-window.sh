#!/usr/bin/env bash
# Shoots one program's window as the window manager frames it, title bar included, in the X server of
# DISPLAY: starts the program, waits for its window to be framed and painted, grabs it, ends it.
# Usage: scripts/shoot-window.sh OUTPUT.png TITLE COMMAND [ARGS...]; it fails unless the window has TITLE.
set -euo pipefail
output=$1 title=$2
shift 2

"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
[ -n "$window" ] || { echo "no window appeared" >&2; exit 1; }
[ "$(xdotool getwindowname "$window")" = "$title" ] || { echo "the window is titled \"$(xdotool getwindowname "$window")\", not $title" >&2; exit 1; }
for _ in $(seq 1 100); do   # framed once the window manager has given it its parent
  xwininfo -id "$window" -children | grep -q 'Parent window id: 0x[0-9a-f]* (has no name)' && break
  sleep 0.05
done
sleep 1   # the first paint after the frame
import -window "$window" -frame "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$output: $(identify -format '%wx%h' "$output")"
