#!/usr/bin/env bash
# Makes the screenshots in docs/ under Xvfb with openbox: the window framed by the window manager, on the
# simulated module with a 10-digit count and an internal time above 1000 s, at scale factors 1 and 2, and
# paused, so that the title bar shows whether the whole "Timer QX-580 (Pause)" fits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${QX_IN_X:-}" ]; then
  scripts/install-deps.sh
  cmake --preset dev -DQX_TESTS=ON >/dev/null # the window with large values is a test helper
  cmake --build --preset dev --target screenshot_form
  QX_IN_X=1 exec scripts/with-x-server.sh "$0"
fi

pid=
trap 'kill "$pid" 2>/dev/null || true' EXIT
unset QT_QPA_PLATFORM
mkdir -p docs

# shoot OUTPUT TITLE SCALE [pause]: one framed window, grabbed with its title bar.
shoot() {
  local output=$1 title=$2 scale=$3
  shift 3
  QT_SCALE_FACTOR=$scale build/tests/screenshot_form "$@" &
  pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  [ -n "$window" ] || { echo "no window appeared"; exit 1; }
  [ "$(xdotool getwindowname "$window")" = "$title" ] || { echo "the window is titled \"$(xdotool getwindowname "$window")\", not $title"; exit 1; }
  for _ in $(seq 1 100); do   # framed once the window manager has given it its parent
    xwininfo -id "$window" -children | grep -q 'Parent window id: 0x[0-9a-f]* (has no name)' && break
    sleep 0.05
  done
  sleep 1   # the first paint after the frame
  import -window "$window" -frame "$output"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$output: $(identify -format '%wx%h' "$output")"
}

shoot docs/screenshot.png "Timer QX-580" 1
shoot docs/screenshot-scale2.png "Timer QX-580" 2
shoot docs/screenshot-paused.png "Timer QX-580 (Pause)" 1 pause
shoot docs/screenshot-paused-scale2.png "Timer QX-580 (Pause)" 2 pause
