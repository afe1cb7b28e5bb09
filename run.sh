#!/usr/bin/env bash
# Sets up the machine, builds, and opens Timer QX-580 on the simulated module.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/qx580-sim
