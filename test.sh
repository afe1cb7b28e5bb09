#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test twice: in the dev build and in the build with the
# address and undefined-behaviour sanitizers, where any sanitizer report fails. Then the fuzz targets,
# and the programs twice more with warnings as errors, since the optimiser's analysis gives warnings of
# its own: as the Debian package builds them, and at -O2.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup/install-deps.sh

# Explicitly on: a build folder that ./run.sh configured first has them off, and the cache keeps that.
everything=(-DQX_TESTS=ON -DQX_PACKAGING=ON)
cmake --preset dev "${everything[@]}" >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
# The Linux driver library as built, on the kernel's own printer port drivers in a virtual machine.
tests/kernel/run.sh build

cmake --preset asan "${everything[@]}" >/dev/null
cmake --build --preset asan
ctest --preset asan
# A report that did not change an exit status still fails the run.
if grep -E -q "ERROR: (Address|Leak)Sanitizer|runtime error:" build-asan/Testing/Temporary/LastTest.log; then
  grep -E -m 5 "ERROR: (Address|Leak)Sanitizer|runtime error:" build-asan/Testing/Temporary/LastTest.log
  echo "sanitizer reports in the asan run"
  exit 1
fi

scripts/fuzz.sh

# The package's own build: the release build's -O3 after Debian's -O2 and hardening flags.
scripts/package.sh
cmake --preset package -B build-o2 -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build-o2 --target programs
