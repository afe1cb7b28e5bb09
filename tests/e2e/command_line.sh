#!/usr/bin/env bash
# Runs the real program with --version, --help, an unknown argument and without a display, and checks
# the exit code and that each prints its one message and opens no window (there is no display to open on).
# Usage: command_line.sh PROGRAM
set -uo pipefail

program=$1
name=$(basename "$program")
fail() { echo "$1"; exit 1; }
run() {   # run ARGS...: no display at all, so a window would abort the program
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$@" 2>"$errfile")
  code=$?
  err=$(cat "$errfile")
}
export QX580_SIM_BENCH=private   # a simulated bench of each run's own, never the user's
errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT

run --version
[ "$code" -eq 0 ] && [[ "$out" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] && [ -z "$err" ] || fail "--version: code $code, out '$out', err '$err'"
run --help
[ "$code" -eq 0 ] && [[ "$out" == "Usage: $name "* ]] || fail "--help: code $code, out '$out'"
run --bogus
[ "$code" -eq 2 ] && [ "$err" = "$name: unknown argument '--bogus' (see $name --help)" ] && [ -z "$out" ] \
  || fail "--bogus: code $code, err '$err'"
run
[ "$code" -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [[ "$err" == *"QT_QPA_PLATFORM=offscreen"* ]] \
  || fail "no display: code $code, err '$err'"
echo "command line answers as expected"
