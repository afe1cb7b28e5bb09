#!/usr/bin/env bash
# Sets the idle cost of the running qx580-sim beside a naive Qt window (bench/idle_peer): both run side
# by side under one Xvfb and window manager, and each round prints CPU, wakeups and memory of the two.
# Then the window's memory after a minute and after an hour of polling, on a stepped clock.
# QX_IDLE_ROUNDS (3) and QX_IDLE_SECONDS (60) change the rounds; QX_IDLE_BUILD picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${QX_IDLE_ROUNDS:-3}
seconds=${QX_IDLE_SECONDS:-60}
build=${QX_IDLE_BUILD:-build-release}
settle=5 # the first paints and the window manager's framing are no part of the idle cost

if [ "${1:-}" != --in-x-server ]; then
  if [ -z "${QX_IDLE_BUILD:-}" ]; then
    scripts/install-deps.sh
    cmake --preset release -DQX_TESTS=ON >/dev/null # the peer and flat_memory are benchmarks
    cmake --build --preset release --target qx580-sim idle_peer flat_memory >/dev/null
  fi
  exec scripts/with-x-server.sh "$0" --in-x-server
fi

ticks_per_second=$(getconf CLK_TCK)

# utime + stime of the whole process, in clock ticks
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# voluntary context switches of all its threads: each one is a sleep, so a wakeup follows
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
# resident and proportional set size, in MB
memory() {
  awk '/^VmRSS/ { printf "%.1f / ", $2 / 1024 }' "/proc/$1/status"
  awk '/^Pss:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/smaps_rollup"
}
now_ns() { date +%s%N; }

program=$build/qx580-sim
peer=$build/bench/idle_peer
export QX580_SIM_BENCH=private   # each program on a simulated bench of its own, never the user's
# The program keeps its settings beside itself: run a copy, so that the build's own file stays untouched.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp "$program" "$home/qx580-sim"
program=$home/qx580-sim

printf '| round | qx580-sim CPU | peer CPU | ratio | qx580-sim wakeups/s | peer wakeups/s | qx580-sim RSS / PSS | peer RSS / PSS | load before / after |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---|\n'
total_program=0 total_peer=0 total_ns=0
for round in $(seq 1 "$rounds"); do
  # alternate who starts first, so that neither always gets the quieter moment
  if [ $((round % 2)) -eq 1 ]; then
    "$program" >/dev/null 2>&1 & a=$!
    "$peer" >/dev/null 2>&1 & b=$!
  else
    "$peer" >/dev/null 2>&1 & b=$!
    "$program" >/dev/null 2>&1 & a=$!
  fi
  sleep "$settle"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  start_ns=$(now_ns)
  a_cpu=$(cpu_ticks $a) b_cpu=$(cpu_ticks $b) a_wake=$(wakeups $a) b_wake=$(wakeups $b)
  sleep "$seconds"
  a_cpu=$(($(cpu_ticks $a) - a_cpu)) b_cpu=$(($(cpu_ticks $b) - b_cpu))
  a_wake=$(($(wakeups $a) - a_wake)) b_wake=$(($(wakeups $b) - b_wake))
  elapsed_ns=$(($(now_ns) - start_ns))
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  a_mem=$(memory $a) b_mem=$(memory $b)
  kill -INT $a # a close request: the program saves and ends
  kill -TERM $b
  wait $a $b 2>/dev/null || true
  total_program=$((total_program + a_cpu)) total_peer=$((total_peer + b_cpu)) total_ns=$((total_ns + elapsed_ns))
  awk -v r="$round" -v a="$a_cpu" -v b="$b_cpu" -v aw="$a_wake" -v bw="$b_wake" -v ns="$elapsed_ns" \
      -v hz="$ticks_per_second" -v am="$a_mem" -v bm="$b_mem" -v lb="$load_before" -v la="$load_after" 'BEGIN {
    s = ns / 1e9
    printf "| %d | %.2f%% | %.2f%% | %s | %.1f | %.1f | %s | %s | %s / %s |\n", r, 100 * a / hz / s,
           100 * b / hz / s, (b > 0 ? sprintf("%.2f", a / b) : "-"), aw / s, bw / s, am, bm, lb, la
  }'
done
awk -v a="$total_program" -v b="$total_peer" -v ns="$total_ns" -v hz="$ticks_per_second" 'BEGIN {
  s = ns / 1e9
  printf "| all | %.2f%% | %.2f%% | %s | | | | | |\n", 100 * a / hz / s, 100 * b / hz / s,
         (b > 0 ? sprintf("%.2f", a / b) : "-")
}'

echo
"$build/bench/flat_memory" 2>/dev/null
