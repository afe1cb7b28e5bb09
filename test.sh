#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test; the end-to-end test gets an X server of its own.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
scripts/fuzz.sh
