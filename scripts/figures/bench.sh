#!/usr/bin/env bash
# Builds the release preset, runs the benchmarks and prints one table of their figures, each beside the
# time the same work takes on the bus of real hardware (about 1 microsecond per port access), then the
# poll tick intervals and the demo program's memory over a long run.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/setup/install-deps.sh
cmake --preset release -DQX_TESTS=ON >/dev/null # the benchmarks, which a release build for installing may leave out
cmake --build --preset release --target port_bench linux_bench window_bench watch_bench tick_intervals sim_memory \
  settings_bench plot_bench serve_bench >/dev/null

export QX580_SIM_BENCH=private   # never the simulated bench that the user's programs share
results=$(mktemp)
linux=$(mktemp)
trap 'rm -f "$results" "$linux"' EXIT
build-release/bench/port_bench --benchmark_format=csv 2>/dev/null >"$results"
build-release/bench/linux_bench --benchmark_format=csv 2>/dev/null >"$linux"
tail -n +2 "$linux" >>"$results"
QT_QPA_PLATFORM=offscreen build-release/bench/window_bench --benchmark_format=csv 2>/dev/null | tail -n +2 >>"$results"
build-release/bench/watch_bench --benchmark_format=csv 2>/dev/null | tail -n +2 >>"$results"

awk -F, '
  BEGIN {
    # row title, and how many port accesses the same work makes on real hardware
    title["WriteByteThroughDriver"] = "one write through TVicPort and the simulated driver"; bus["WriteByteThroughDriver"] = 1
    title["ReadByteThroughDriver"] = "one read through TVicPort and the simulated driver"; bus["ReadByteThroughDriver"] = 1
    title["WriteByteInSequenceThroughDriver"] = "one write through the simulated driver, in a bus sequence"; bus["WriteByteInSequenceThroughDriver"] = 1
    title["ReadByteInSequenceThroughDriver"] = "one read through the simulated driver, in a bus sequence"; bus["ReadByteInSequenceThroughDriver"] = 1
    title["WriteDirectOnSimulatedPort"] = "one write made directly on the simulated port"; bus["WriteDirectOnSimulatedPort"] = 1
    title["ReadDirectOnSimulatedPort"] = "one read made directly on the simulated port"; bus["ReadDirectOnSimulatedPort"] = 1
    title["WriteThroughLinuxMapping"] = "one write through the Linux mapping (fake ppdev device)"; bus["WriteThroughLinuxMapping"] = 1
    title["ReadThroughLinuxMapping"] = "one read through the Linux mapping (fake ppdev device)"; bus["ReadThroughLinuxMapping"] = 1
    title["PollTickWithoutWidgets"] = "one poll tick without widgets"; bus["PollTickWithoutWidgets"] = 28
    title["PollTickUnderItsClaim"] = "one poll tick, Linux mapping, under its one claim"; bus["PollTickUnderItsClaim"] = 28
    title["PollTickClaimedPerSequence"] = "the same four reads, a claim per sequence (as before)"; bus["PollTickClaimedPerSequence"] = 28
    title["PollTickUnderOneClaim"] = "one poll tick, Linux mapping, one claim held throughout"; bus["PollTickUnderOneClaim"] = 28
    title["SearchUnderOneClaim"] = "one whole search, Linux mapping, under its one claim"; bus["SearchUnderOneClaim"] = 2520
    title["CandidateUnderItsClaim"] = "one candidate of a search under a claim of its own"; bus["CandidateUnderItsClaim"] = 40
    title["PollTickWithWidgets"] = "one poll tick with the real widgets (offscreen)"; bus["PollTickWithWidgets"] = 28
    title["ModuleSearchWithoutDialog"] = "one whole module search"; bus["ModuleSearchWithoutDialog"] = 2520
    title["WatchReadingAt10ms/iterations:5/manual_time"] = "processor time of one qx580ctl watch reading at 10 ms"; bus["WatchReadingAt10ms/iterations:5/manual_time"] = 28
    printf "| %-58s | %12s | %14s | %13s |\n", "work", "time", "real bus time", "share of bus"
    printf "|%s|%s|%s|%s|\n", "------------------------------------------------------------", "-------------:", "---------------:", "--------------:"
  }
  {
    name = $1; gsub(/"/, "", name)
    if (!(name in title)) next
    ns = $3; unit = $5
    if (unit == "us") ns *= 1000; else if (unit == "ms") ns *= 1000000
    busNs = bus[name] * 1000
    time = ns < 10000 ? sprintf("%.1f ns", ns) : sprintf("%.2f us", ns / 1000)
    printf "| %-58s | %12s | %11d us | %12.2f%% |\n", title[name], time, bus[name], 100 * ns / busNs
  }' "$results"

# The claims of the port that a poll asks the fake kernel for, now and as the polls were claimed before.
awk -F, '
  NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /claims/) column = i; next }
  { name = $1; gsub(/"/, "", name); claims[name] = $column }
  END {
    printf "\nclaims a poll on the fake kernel: %d under its one claim, %d with a claim per sequence (as before), %d under a claim held throughout\n",
      claims["PollTickUnderItsClaim"], claims["PollTickClaimedPerSequence"], claims["PollTickUnderOneClaim"]
  }' "$linux"

echo
build-release/bench/tick_intervals "${QX_TICK_SECONDS:-30}" 2>/dev/null
build-release/bench/sim_memory 2>/dev/null

echo
# In the test VM: what the claims cost a poll, under four claims as before and under one now, and the
# claims a poll makes by the model's count; how long a poll and a search hold the port; one removal
# probe; one port access through the kernel's real ppdev beside one through the fake kernel there.
tests/kernel/run.sh build-release |
  sed -n -e 's/^FIGURE \(claim-cost\|port-held\|probe-cost\|access-cost\): /in the kernel VM, release build: /p' \
    -e 's/^CHECK claims-per-poll: [a-zA-Z]* - /in the kernel VM, release build: /p'

echo
# The instrument server: one compound message through the SCPI layer, and one READ? over loopback,
# answered by the server's round with its untorn reading on the demo bench.
build-release/bench/serve_bench 2>/dev/null

echo
# Loading and saving settings files of 1 and 100 MB of blank lines: time, and peak heap per file byte.
build-release/bench/settings_bench 2>/dev/null

echo
# qx580ctl plot on records of 10k, 100k and 864k rows: time, peak memory, and the SVG's size.
build-release/bench/plot_bench
