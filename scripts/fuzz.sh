#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each under the address and UB sanitizers, from the
# seeds in fuzz/seeds/ where a target has them. Usage: scripts/fuzz.sh [SECONDS per target] (default
# $QX_FUZZ_SECONDS, else 20). Inputs that fail are kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, fuzz targets not run"
  exit 0
fi
seconds=${1:-${QX_FUZZ_SECONDS:-20}}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
findings=build-fuzz/findings
mkdir -p "$findings"
failed=0
for target in integer_text_fuzz profile_read_fuzz scpi_message_fuzz; do
  corpus=$(mktemp -d)
  log=$(mktemp)
  seeds=fuzz/seeds/${target%_*_fuzz}
  [ -d "$seeds" ] || seeds=
  echo "fuzz: $target for ${seconds}s"
  status=0
  build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$corpus" $seeds >"$log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    echo "fuzz: $target found a fault (exit $status); the input is in $findings"
    failed=1
  fi
  rm -rf "$corpus" "$log"
done
exit "$failed"
