#!/usr/bin/env bash
# Starts the real program in a real X server, closes it by keyboard (File, Exit, the window manager's
# Alt+F4, or Ctrl+C in its terminal), and checks that it ended and wrote its settings file beside itself.
# Usage: exit_by_keyboard.sh PROGRAM [menu|alt-f4|ctrl-c]
set -euo pipefail

program=$1
how=${2:-menu}
place=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$place"' EXIT
cp "$program" "$place/"
export QX580_SIM_BENCH="$place/bench"   # a simulated bench of this test's own, never the user's
cd /   # the program must find its files beside itself, not here

unset QT_QPA_PLATFORM
"$place/$(basename "$program")" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Timer QX-580$' | head -1)
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
for _ in $(seq 1 100); do   # keys go to the active window, so make sure it is ours
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
  xdotool windowactivate "$window" 2>/dev/null || true
  sleep 0.05
done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || { echo "the window never became active"; exit 1; }
if [ "$how" = ctrl-c ]; then
  kill -INT "$pid"   # what the terminal sends for Ctrl+C
elif [ "$how" = alt-f4 ]; then
  xdotool key --clearmodifiers alt+F4   # the window manager's close request
else
  visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
  before=$(visible)
  xdotool key --clearmodifiers alt+f
  for _ in $(seq 1 100); do   # the File menu is a window of its own once it is open
    [ "$(visible)" -gt "$before" ] && break
    sleep 0.05
  done
  [ "$(visible)" -gt "$before" ] || { echo "Alt+F opened no menu"; exit 1; }
  xdotool key --clearmodifiers e
fi

for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program is still running after the close request ($how)"
  exit 1
fi
wait "$pid"
# a new file, so in CRLF
grep -qx $'Address=132\r' "$place/qx580.ini" || { echo "settings not written:"; cat -A "$place/qx580.ini" 2>&1; exit 1; }
echo "ended by the close request ($how) and wrote $(tr -d '\r' < "$place/qx580.ini" | tr '\n' ' ')"
