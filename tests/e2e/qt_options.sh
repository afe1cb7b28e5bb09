#!/usr/bin/env bash
# Starts the real program in a real X server with Qt's own options and checks that Qt took them: the
# title of -qwindowtitle, and the frame's place and the window's size of -geometry, which the window then
# keeps, also where the option gives a place alone.
# Usage: qt_options.sh PROGRAM
set -euo pipefail

program=$1
place=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$place"' EXIT
cp "$program" "$place/"
export QX580_SIM_BENCH="$place/bench"   # a simulated bench of this test's own, never the user's
cd /
unset QT_QPA_PLATFORM

# geometry WINDOW: the frame's corner and the window's inner size, as LEFT,TOP WIDTHxHEIGHT
geometry() {
  local extents info x y width height
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9]*\), [0-9]*, \([0-9]*\), [0-9]*$/\1 \2/p')
  [ -n "$extents" ] || return 1
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/.*Width: *//p' <<<"$info") height=$(sed -n 's/.*Height: *//p' <<<"$info")
  echo "$((x - ${extents% *})),$((y - ${extents#* })) ${width}x${height}"
}

# opens EXPECTED ARGS...: starts the program with ARGS and waits, up to 20 s, until its window titled
# "Bench 2" shows a geometry that matches the pattern EXPECTED
opens() {
  local expected=$1 window seen=
  shift
  "$place/$(basename "$program")" -qwindowtitle "Bench 2" "$@" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Bench 2$' | head -1)
  [ -n "$window" ] || { echo "no window titled 'Bench 2' appeared for $*"; exit 1; }
  for _ in $(seq 1 200); do   # the window manager frames it, then Qt places it
    seen=$(geometry "$window") && [[ $seen == $expected ]] && break
    sleep 0.1
  done
  [[ $seen == $expected ]] || { echo "$*: the window is at $seen, not $expected"; exit 1; }
  kill -INT "$pid"
  wait "$pid" || { echo "$*: the window ended with $?"; exit 1; }
  pid=
}

opens "100,200 400x300" -geometry 400x300+100+200
opens "40,60 *" -style Fusion --qwindowgeometry +40+60
echo "Qt took its options: the title, the place and the size"
