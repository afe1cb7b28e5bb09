#!/usr/bin/env bash
# Ends the real program by a signal, as a terminal, a logout or a shutdown does. "saves": in a real X
# server, with the address changed by keyboard first, the signal saves the new address and the program
# ends with status 0. "unwritable": with a folder where the settings file should be, the signal ends the
# program at once with status 1 and one line on standard error, with no box left waiting for an answer.
# Usage: end_by_signal.sh PROGRAM TERM|HUP|INT saves|unwritable
set -euo pipefail

program=$1
signal=$2
case_=$3
place=$(mktemp -d)
trap 'kill -KILL "${pid:-}" 2>/dev/null || true; rm -rf "$place"' EXIT
cp "$program" "$place/"
name=$(basename "$program")
export QX580_SIM_BENCH=private   # a simulated bench of its own, never the user's
export LC_ALL=C                  # the system's reasons in English
cd /   # the program must find its files beside itself, not here

# Its signal handlers come up together before its window does; ready once it catches SIGINT (bit 1 of
# the caught-signal mask).
caught() { local mask; mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) && (( 0x$mask & 2 )); }
ended() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

if [ "$case_" = unwritable ]; then
  mkdir "$place/qx580.ini"
  QT_QPA_PLATFORM=offscreen "$place/$name" 2>"$place/errors" &
  pid=$!
  for _ in $(seq 1 400); do
    caught && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  caught || { echo "the window did not come up"; exit 1; }
  kill -"$signal" "$pid"
  ended || { echo "still running 10 s after SIG$signal: a box waits for an answer"; exit 1; }
  status=0
  wait "$pid" || status=$?
  pid=
  expected="$name: ended by SIG$signal without saving the settings: Unable to write to $place/qx580.ini: Is a directory"
  # the offscreen platform has lines of its own; of the program's, this one alone
  [ "$status" -eq 1 ] && [ "$(grep -c "^$name:" "$place/errors")" -eq 1 ] && grep -qxF "$expected" "$place/errors" \
    || { echo "ended with $status and said:"; cat "$place/errors"; exit 1; }
  echo "SIG$signal with an unwritable settings file: status 1 and '$expected'"
  exit 0
fi

unset QT_QPA_PLATFORM
"$place/$name" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Timer QX-580$' | head -1)
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
for _ in $(seq 1 100); do   # keys go to the active window, so make sure it is ours
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
  xdotool windowactivate "$window" 2>/dev/null || true
  sleep 0.05
done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || { echo "the window never became active"; exit 1; }
# The focus starts on the port box; Tab reaches the address box, which gets 200 in place of 132.
xdotool key --clearmodifiers Tab ctrl+a
xdotool type --clearmodifiers 200
# File, Pause after the typing: once the title says so, the program has taken every key before it.
visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(visible)
xdotool key --clearmodifiers alt+f
for _ in $(seq 1 100); do   # the File menu is a window of its own once it is open
  [ "$(visible)" -gt "$before" ] && break
  sleep 0.05
done
xdotool key --clearmodifiers p
for _ in $(seq 1 100); do
  [ "$(xdotool getwindowname "$window" 2>/dev/null)" = 'Timer QX-580 (Pause)' ] && break
  sleep 0.05
done
[ "$(xdotool getwindowname "$window")" = 'Timer QX-580 (Pause)' ] || { echo "the keys did not reach the window"; exit 1; }
kill -"$signal" "$pid"
ended || { echo "still running 10 s after SIG$signal"; exit 1; }
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || { echo "ended with $status"; exit 1; }
# a new file, so in CRLF
grep -qx $'Address=200\r' "$place/qx580.ini" || { echo "the new address was not saved:"; cat -A "$place/qx580.ini" 2>&1; exit 1; }
echo "SIG$signal saved $(tr -d '\r' < "$place/qx580.ini" | tr '\n' ' ')"
