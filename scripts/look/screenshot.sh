#!/usr/bin/env bash
# Makes the screenshots in docs/ under Xvfb with openbox: the window framed by the window manager, on the
# simulated module with a 10-digit count and an internal time above 1000 s, at scale factors 1 and 2, and
# paused, so that the title bar shows whether the whole "Timer QX-580 (Pause)" fits; the window on a
# machine without printer ports, whose status bar must hold its long line on one line; and the whole
# 1024x768 screen at scale 2 with the help window on it, which must fit.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ -z "${QX_IN_X:-}" ]; then
  scripts/setup/install-deps.sh
  cmake --preset dev -DQX_TESTS=ON >/dev/null # the window with large values is a test helper
  cmake --build --preset dev --target screenshot_form no_ports_screenshot_form qx_help
  QX_IN_X=1 exec scripts/setup/with-x-server.sh "$0"
fi

unset QT_QPA_PLATFORM
export QX580_SIM_BENCH=private   # never the simulated bench that the user's programs share
mkdir -p docs

# shoot OUTPUT TITLE SCALE PROGRAM [ARGUMENT]: the framed window of that title, grabbed with its title bar;
# an OUTPUT ending in -screen.png is the whole screen with the window on it.
shoot() {
  QT_SCALE_FACTOR=$3 scripts/look/shoot-window.sh "$1" "$2" "build/tests/$4" "${@:5}"
}

shoot docs/screenshot.png "Timer QX-580" 1 screenshot_form
shoot docs/screenshot-scale2.png "Timer QX-580" 2 screenshot_form
shoot docs/screenshot-paused.png "Timer QX-580 (Pause)" 1 screenshot_form pause
shoot docs/screenshot-paused-scale2.png "Timer QX-580 (Pause)" 2 screenshot_form pause
shoot docs/screenshot-no-ports.png "Timer QX-580" 1 no_ports_screenshot_form
shoot docs/screenshot-no-ports-scale2.png "Timer QX-580" 2 no_ports_screenshot_form
shoot docs/screenshot-help-scale2-screen.png "Timer QX-580 $(sed -n 's/^project(qx580 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt) Help" 2 screenshot_form help
