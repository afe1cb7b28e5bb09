#!/usr/bin/env bash
# Sets the start-up time of qx580-sim, from exec to the first frame its window shows (as the X server
# sees it: bench/first_frame), beside the peer with the same controls (bench/controls_peer), under one
# Xvfb and window manager. The two start by turns, who starts first alternating, each in its own run;
# the script prints every run, then the median, least and greatest of each and the ratio of the medians.
# QX_STARTUP_RUNS (15) changes the runs of each; QX_STARTUP_BUILD picks a build folder that is already
# built (and skips the build).
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${QX_STARTUP_RUNS:-15}
build=${QX_STARTUP_BUILD:-build-release}

if [ "${1:-}" != --in-x-server ]; then
  if [ -z "${QX_STARTUP_BUILD:-}" ]; then
    scripts/setup/install-deps.sh
    cmake --preset release -DQX_TESTS=ON >/dev/null # the peer and first_frame are benchmarks
    cmake --build --preset release --target qx580-sim controls_peer first_frame >/dev/null
  fi
  exec scripts/setup/with-x-server.sh "$0" --in-x-server
fi

export QX580_SIM_BENCH=private   # the program on a simulated bench of its own, never the user's
# The program keeps its settings beside itself: run a copy, so that the build's own file stays untouched.
home=$(mktemp -d)
times=$(mktemp)
trap 'rm -rf "$home" "$times"' EXIT
cp "$build/qx580-sim" "$home/qx580-sim"
program=$home/qx580-sim
peer=$build/bench/controls_peer
first_frame=$build/bench/first_frame

# A first run of each, not counted: it fills the file cache, and the program's close writes the settings
# file that every counted run then reads, as on a user's machine.
"$program" >/dev/null 2>&1 &
warm=$!
sleep 2
kill -INT "$warm"
wait "$warm" || true
"$first_frame" "$peer" >/dev/null 2>&1 || true

printf '| run | qx580-sim | controls_peer |\n|---:|---:|---:|\n'
for run in $(seq 1 "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then
    a=$("$first_frame" "$program" 2>/dev/null) b=$("$first_frame" "$peer" 2>/dev/null)
  else
    b=$("$first_frame" "$peer" 2>/dev/null) a=$("$first_frame" "$program" 2>/dev/null)
  fi
  printf '| %d | %s ms | %s ms |\n' "$run" "$a" "$b"
  echo "$a $b" >>"$times"
done

summary() { # column: median least greatest
  cut -d' ' -f"$1" "$times" | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f", m, v[1], v[NR] }'
}
read -r am al ag <<<"$(summary 1)"
read -r bm bl bg <<<"$(summary 2)"
echo
printf '| exec to first frame | median | least | greatest |\n|---|---:|---:|---:|\n'
printf '| qx580-sim | %s ms | %s ms | %s ms |\n' "$am" "$al" "$ag"
printf '| controls_peer | %s ms | %s ms | %s ms |\n' "$bm" "$bl" "$bg"
awk -v a="$am" -v b="$bm" 'BEGIN {
  r = a / b
  printf "\n| goal | figure | met |\n|---|---:|---|\n| start-up at most 1.1x the controls peer | %.2fx | %s |\n", r, r <= 1.1 ? "yes" : "no"
}'
