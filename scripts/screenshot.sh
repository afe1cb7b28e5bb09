#!/usr/bin/env bash
# Makes the screenshots in docs/ under Xvfb with openbox: the window framed by the window manager, on the
# simulated module with a 10-digit count and an internal time above 1000 s, at scale factors 1 and 2, and
# paused, so that the title bar shows whether the whole "Timer QX-580 (Pause)" fits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${QX_IN_X:-}" ]; then
  scripts/install-deps.sh
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target screenshot_form
  QX_IN_X=1 exec scripts/with-x-server.sh "$0"
fi

unset QT_QPA_PLATFORM
mkdir -p docs

# shoot OUTPUT TITLE SCALE [pause]: one framed window, grabbed with its title bar.
shoot() {
  QT_SCALE_FACTOR=$3 scripts/shoot-window.sh "$1" "$2" build/tests/screenshot_form "${@:4}"
}

shoot docs/screenshot.png "Timer QX-580" 1
shoot docs/screenshot-scale2.png "Timer QX-580" 2
shoot docs/screenshot-paused.png "Timer QX-580 (Pause)" 1 pause
shoot docs/screenshot-paused-scale2.png "Timer QX-580 (Pause)" 2 pause
