#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly under the address and UB sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzz targets not run"
  exit 0
fi
seconds=${QX_FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for target in integer_text_fuzz profile_read_fuzz; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  echo "fuzz: $target for ${seconds}s"
  status=0
  build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    echo "fuzz: $target found a fault (exit $status)"
    exit 1
  fi
  rm -rf "$corpus" "$log"
done
