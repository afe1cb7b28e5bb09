#!/usr/bin/env bash
# Makes docs/screenshot.png: the running window on the simulated module, under Xvfb with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${QX_IN_X:-}" ]; then
  scripts/install-deps.sh
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target qx580-sim
  QX_IN_X=1 exec scripts/with-x-server.sh "$0"
fi

place=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$place"' EXIT
cp build/qx580-sim build/qx580.hlp "$place/"
unset QT_QPA_PLATFORM
"$place/qx580-sim" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Timer QX-580$' | head -1)
sleep 3   # let the count run for a few seconds so the picture shows live values
[ -n "$window" ] || { echo "no window appeared"; exit 1; }
mkdir -p docs
# the window opens framed at 319, 133 with an outer size of 217 x 219
import -window root -crop 217x219+319+133 +repage docs/screenshot.png
echo "docs/screenshot.png written"
