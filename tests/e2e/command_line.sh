#!/usr/bin/env bash
# Runs the real program with --version, --help, an unknown argument and without a display, and checks
# the exit code and that each prints its one message and opens no window (there is no display to open on).
# The program on the simulated driver library says so, the one on the Linux library does not.
# Usage: command_line.sh PROGRAM simulated|real
set -uo pipefail

hardware=$2
name=$(basename "$1")
# A copy in a folder of its own, so that no run can reach the settings file in the build folder
place=$(mktemp -d)
cp "$1" "$place/"
program=$place/$name
suffix=
[ "$hardware" = simulated ] && suffix=" (simulated hardware)"
fail() { echo "$1"; exit 1; }
run() {   # run ARGS...: no display at all, so a window would abort the program
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$@" 2>"$errfile")
  code=$?
  err=$(cat "$errfile")
}
export QX580_SIM_BENCH=private   # a simulated bench of each run's own, never the user's
errfile=$(mktemp)
trap 'rm -rf "$errfile" "$place"' EXIT

run --version
[ "$code" -eq 0 ] && [[ "$out" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+"$suffix"$ ]] && [ -z "$err" ] \
  || fail "--version: code $code, out '$out', err '$err'"
run --help
[ "$code" -eq 0 ] && [[ "$out" == "Usage: $name "* ]] || fail "--help: code $code, out '$out'"
if [ "$hardware" = simulated ]; then
  [[ "$out" == *"simulated hardware"* && "$out" == *"outlives the program"* ]] || fail "--help of $name: '$out'"
else
  [[ "$out" == *"ppdev"* && "$out" != *"simulated bench"* ]] || fail "--help of $name: '$out'"
fi
[[ "$out" == *$'\nThe manual: man '* ]] || fail "--help ends without the manual page: '$out'"
run --bogus
[ "$code" -eq 2 ] && [ "$err" = "$name: unknown argument '--bogus' (see $name --help)" ] && [ -z "$out" ] \
  || fail "--bogus: code $code, err '$err'"
run
ctl=qx580ctl
[ "$hardware" = simulated ] && ctl=qx580ctl-sim
[ "$code" -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [[ "$err" == "$name: cannot open its window"* ]] \
  && [[ "$err" == *"use $ctl for"* ]] || fail "no display: code $code, err '$err'"
echo "command line answers as expected"
