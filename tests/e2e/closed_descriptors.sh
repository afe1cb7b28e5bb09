#!/usr/bin/env bash
# Starts the window program with standard input, output and error closed, and checks that it holds all
# three on /dev/null, so that no file or device it opens could have taken their place.
# Usage: closed_descriptors.sh PROGRAM
set -uo pipefail

program=$1
# A copy in a folder of its own, so that it reads its own settings file, not the one in the build folder
place=$(mktemp -d)
cp "$program" "$place/"
export QX580_SIM_BENCH=private   # a simulated bench of its own, never the user's
QT_QPA_PLATFORM=offscreen "$place/$(basename "$program")" 0<&- 1>&- 2>&- &
pid=$!
# killed, not closed: a close would save its settings
trap 'kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$place"' EXIT
# polls until the window runs, for at most a minute on a loaded machine
for _ in $(seq 600); do
  [ "$(readlink "/proc/$pid/fd/2")" = /dev/null ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the program ended"; exit 1; }
  sleep 0.1
done
for fd in 0 1 2; do
  target=$(readlink "/proc/$pid/fd/$fd")
  [ "$target" = /dev/null ] || { echo "descriptor $fd is '$target', not /dev/null"; exit 1; }
done
echo "descriptors 0-2 on /dev/null"
