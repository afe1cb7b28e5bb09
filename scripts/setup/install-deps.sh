#!/usr/bin/env bash
# Installs the Debian packages that are missing: those that building and running the programs needs
# (`install-deps.sh programs`, for ./run.sh), or those and every one the tests, the benchmarks, the
# virtual-machine test and the Debian package need (`install-deps.sh`, for everything else).
# Does nothing when all are there.
set -euo pipefail

programs=(
  cmake ninja-build g++
  qt6-base-dev libqt6opengl6-dev qt6-svg-dev qt6-charts-dev libcli11-dev
  fonts-dejavu-core
)
rest=(
  pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils openbox imagemagick locales libxcb-damage0-dev
  qemu-system-x86 busybox-static cpio make xz-utils kmod passwd login
  librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream man-db
  python3 python3-pandas
  python3-pyvisa python3-pyvisa-py lxi-tools
  systemd
)

case "${1:-all}" in
  programs) packages=("${programs[@]}") ;;
  all) packages=("${programs[@]}" "${rest[@]}") ;;
  *) echo "usage: $0 [programs|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
