#!/usr/bin/env bash
# Shoots one program's window as the window manager frames it, title bar included, in the X server of
# DISPLAY: starts the program, waits for its window of that title to be framed and painted, grabs it,
# ends the program. An OUTPUT ending in -screen.png is the whole screen with the window on it.
# Usage: scripts/look/shoot-window.sh OUTPUT.png TITLE COMMAND [ARGS...]
set -euo pipefail
output=$1 title=$2
shift 2

"$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=
for _ in $(seq 1 200); do
  for candidate in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$candidate")" = "$title" ] && window=$candidate
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled \"$title\" appeared" >&2; exit 1; }
for _ in $(seq 1 100); do   # framed once the window manager has given it its parent
  xwininfo -id "$window" -children | grep -q 'Parent window id: 0x[0-9a-f]* (has no name)' && break
  sleep 0.05
done
sleep 1   # the first paint after the frame
if [[ $output == *-screen.png ]]; then
  import -window root "$output"
else
  import -window "$window" -frame "$output"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$output: $(identify -format '%wx%h' "$output")"
