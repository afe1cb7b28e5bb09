#!/usr/bin/env bash
# Sets up the machine with what the programs need, builds them, and opens Timer QX-580 on the simulated
# module. The tests are ./test.sh's: a first configure here leaves them out, a build folder that already
# has them keeps them.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup/install-deps.sh programs
options=()
[ -f build/CMakeCache.txt ] || options=(-DQX_TESTS=OFF -DQX_PACKAGING=OFF)
cmake --preset dev "${options[@]}" >/dev/null
cmake --build --preset dev --target programs
exec build/qx580-sim
