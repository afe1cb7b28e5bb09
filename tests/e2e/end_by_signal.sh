#!/usr/bin/env bash
# Ends the real program by a signal, as a terminal, a logout or a shutdown does.
#   saves: in a real X server, with the address changed by keyboard first, the signal saves the new
#     address and the program ends with status 0.
#   unwritable: with a folder where the settings file should be, the signal ends the program at once
#     with status 1 and one line on standard error, with no box left waiting for an answer.
#   unanswered: the same, with the box of a File, Exit that could not save open when the signal comes.
# Usage: end_by_signal.sh PROGRAM TERM|HUP|INT saves|unwritable|unanswered
set -euo pipefail
source "$(dirname "$0")/../support/window_signals.sh"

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
[ "$case_" = saves ] || mkdir "$place/qx580.ini"

visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Waits until the program has one window more than `before`: a menu or a box is a window of its own.
opened() {
  for _ in $(seq 1 100); do
    [ "$(visible)" -gt "$before" ] && return 0
    sleep 0.05
  done
  return 1
}
# Starts the program in the X server and makes its window the active one, so that keys reach it.
start_in_x() {
  unset QT_QPA_PLATFORM
  "$place/$name" 2>"$place/errors" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Timer QX-580$' | head -1)
  [ -n "$window" ] || { echo "no window appeared"; exit 1; }
  for _ in $(seq 1 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
    xdotool windowactivate "$window" 2>/dev/null || true
    sleep 0.05
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || { echo "the window never became active"; exit 1; }
}
# Sends the signal and waits for the end; the status is in `status`.
end_by_signal() {
  signal_and_wait "$pid" "$signal" || { echo "still running 10 s after SIG$signal: a box waits for an answer"; exit 1; }
  pid=
}

case $case_ in
saves)
  start_in_x
  # The focus starts on the port box; Tab reaches the address box, which gets 200 in place of 132.
  xdotool key --clearmodifiers Tab ctrl+a
  xdotool type --clearmodifiers 200
  # File, Pause after the typing: once the title says so, the program has taken every key before it.
  before=$(visible)
  xdotool key --clearmodifiers alt+f
  opened || { echo "Alt+F opened no menu"; exit 1; }
  xdotool key --clearmodifiers p
  for _ in $(seq 1 100); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = 'Timer QX-580 (Pause)' ] && break
    sleep 0.05
  done
  [ "$(xdotool getwindowname "$window")" = 'Timer QX-580 (Pause)' ] || { echo "the keys did not reach the window"; exit 1; }
  end_by_signal
  [ "$status" -eq 0 ] || { echo "ended with $status"; exit 1; }
  # a new file, so in CRLF
  grep -qx $'Address=200\r' "$place/qx580.ini" || { echo "the new address was not saved:"; cat -A "$place/qx580.ini" 2>&1; exit 1; }
  echo "SIG$signal saved $(tr -d '\r' < "$place/qx580.ini" | tr '\n' ' ')"
  exit 0
  ;;
unanswered)
  start_in_x
  before=$(visible)
  xdotool key --clearmodifiers ctrl+q   # Exit, whose save fails
  opened || { echo "no box after an Exit that could not save"; exit 1; }
  ;;
unwritable)
  QT_QPA_PLATFORM=offscreen "$place/$name" 2>"$place/errors" &
  pid=$!
  wait_for_close_handler "$pid" || { echo "the window did not come up"; exit 1; }
  ;;
esac
end_by_signal
expected="$name: ended by SIG$signal without saving the settings: Unable to write to $place/qx580.ini: Is a directory"
# Qt's platforms have lines of their own; of the program's, this one alone
[ "$status" -eq 1 ] && [ "$(grep -c "^$name:" "$place/errors")" -eq 1 ] && grep -qxF "$expected" "$place/errors" \
  || { echo "ended with $status and said:"; cat "$place/errors"; exit 1; }
echo "SIG$signal ($case_): status 1 and '$expected'"
