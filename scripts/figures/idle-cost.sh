#!/usr/bin/env bash
# Sets the idle cost of the running qx580-sim beside two Qt windows built from the same Qt: one with the
# program's own controls in Qt layouts (bench/controls_peer) and a naive one of three labels
# (bench/idle_peer). All three run side by side under one Xvfb and window manager; each round prints the
# CPU (user + kernel), wakeups and memory of each, and the end the ratios beside the goals. Then the
# window's memory after a minute and after an hour of polling, on a stepped clock.
# QX_IDLE_ROUNDS (3) and QX_IDLE_SECONDS (60) change the rounds; QX_IDLE_BUILD picks a build folder that
# is already built (and skips the build).
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds=${QX_IDLE_ROUNDS:-3}
seconds=${QX_IDLE_SECONDS:-60}
build=${QX_IDLE_BUILD:-build-release}
settle=5 # the first paints and the window manager's framing are no part of the idle cost

if [ "${1:-}" != --in-x-server ]; then
  if [ -z "${QX_IDLE_BUILD:-}" ]; then
    scripts/setup/install-deps.sh
    cmake --preset release -DQX_TESTS=ON >/dev/null # the peers and flat_memory are benchmarks
    cmake --build --preset release --target qx580-sim controls_peer idle_peer flat_memory >/dev/null
  fi
  exec scripts/setup/with-x-server.sh "$0" --in-x-server
fi

hz=$(getconf CLK_TCK)

# run time of all its threads in ns (exact), then its user and kernel time in clock ticks (which split it)
cpu_ticks() {
  echo "$(cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }') $(awk '{ print $14, $15 }' "/proc/$1/stat")"
}
# voluntary context switches of all its threads: each one is a sleep, so a wakeup follows
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
# resident and proportional set size, in KiB
memory() { echo "$(awk '/^VmRSS/ { print $2 }' "/proc/$1/status") $(awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup")"; }
now_ns() { date +%s%N; }

export QX580_SIM_BENCH=private   # each program on a simulated bench of its own, never the user's
# The program keeps its settings beside itself: run a copy, so that the build's own file stays untouched.
home=$(mktemp -d)
results=$(mktemp)
pids=() cpu0=() cpu1=() wake0=() wake1=() mem=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$home" "$results"' EXIT
cp "$build/qx580-sim" "$home/qx580-sim"
names=(qx580-sim controls_peer idle_peer)
commands=("$home/qx580-sim" "$build/bench/controls_peer" "$build/bench/idle_peer")

printf '| round | window | CPU | user | kernel | wakeups/s | RSS / PSS | load before / after |\n'
printf '|---:|---|---:|---:|---:|---:|---:|---|\n'
for round in $(seq 1 "$rounds"); do
  # each round starts them in another order, so that none always gets the quieter moment
  pids=(0 0 0)
  for k in 0 1 2; do
    i=$(((k + round - 1) % 3))
    "${commands[$i]}" >/dev/null 2>&1 &
    pids[i]=$!
  done
  sleep "$settle"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  start_ns=$(now_ns)
  for i in 0 1 2; do cpu0[i]=$(cpu_ticks "${pids[i]}") wake0[i]=$(wakeups "${pids[i]}"); done
  sleep "$seconds"
  for i in 0 1 2; do cpu1[i]=$(cpu_ticks "${pids[i]}") wake1[i]=$(wakeups "${pids[i]}"); done
  elapsed_ns=$(($(now_ns) - start_ns))
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  for i in 0 1 2; do mem[i]=$(memory "${pids[i]}"); done
  kill -INT "${pids[0]}" # a close request: the program saves and ends
  kill -TERM "${pids[1]}" "${pids[2]}"
  wait "${pids[@]}" 2>/dev/null || true
  for i in 0 1 2; do
    echo "$round ${names[i]} ${cpu0[i]} ${cpu1[i]} ${wake0[i]} ${wake1[i]} $elapsed_ns ${mem[i]} $load_before $load_after" >>"$results"
  done
done

# rows: round name run0 user0 sys0 run1 user1 sys1 wake0 wake1 ns rss pss load_before load_after
awk -v hz="$hz" '
function pct(run, ns) { return 100 * run / ns }
{
  run = $6 - $3; user = $7 - $4; sys = $8 - $5; t = $11; s = t / 1e9
  # the exact run time, split as the sampled user and kernel ticks split
  u = user + sys > 0 ? run * user / (user + sys) : 0
  printf "| %d | %s | %.3f%% | %.3f%% | %.3f%% | %.1f | %.1f / %.1f MB | %s / %s |\n", $1, $2, pct(run, t),
         pct(u, t), pct(run - u, t), ($10 - $9) / s, $12 / 1024, $13 / 1024, $14, $15
  cpu[$2] += run; ns[$2] += t; rss[$2] += $12; pss[$2] += $13; n[$2]++
}
END {
  for (w in cpu) { c[w] = pct(cpu[w], ns[w]); r[w] = rss[w] / n[w] / 1024; p[w] = pss[w] / n[w] / 1024 }
  printf "\nall rounds: qx580-sim %.3f%% of a core, controls_peer %.3f%%, idle_peer %.3f%%\n",
         c["qx580-sim"], c["controls_peer"], c["idle_peer"]
  printf "mean RSS / PSS: qx580-sim %.1f / %.1f MB, controls_peer %.1f / %.1f MB, idle_peer %.1f / %.1f MB\n\n",
         r["qx580-sim"], p["qx580-sim"], r["controls_peer"], p["controls_peer"], r["idle_peer"], p["idle_peer"]
  ratio = cpu["controls_peer"] > 0 ? (cpu["qx580-sim"] / ns["qx580-sim"]) / (cpu["controls_peer"] / ns["controls_peer"]) : 0
  printf "| goal | figure | met |\n|---|---:|---|\n"
  printf "| CPU at most 0.5x the controls peer | %.2fx | %s |\n", ratio, ratio <= 0.5 ? "yes" : "no"
  printf "| CPU at most 0.4%% of a core | %.3f%% | %s |\n", c["qx580-sim"], c["qx580-sim"] <= 0.4 ? "yes" : "no"
  d = r["qx580-sim"] - r["controls_peer"]
  printf "| RSS at most 1 MB above the controls peer | %+.1f MB | %s |\n", d, d <= 1 ? "yes" : "no"
  naive = cpu["idle_peer"] > 0 ? (cpu["qx580-sim"] / ns["qx580-sim"]) / (cpu["idle_peer"] / ns["idle_peer"]) : 0
  printf "(beside the naive peer: CPU %.2fx, RSS %+.1f MB)\n", naive, r["qx580-sim"] - r["idle_peer"]
}' "$results"

echo
"$build/bench/flat_memory" 2>/dev/null
