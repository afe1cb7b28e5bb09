#!/usr/bin/env bash
# Times a newcomer's ./run.sh on a fresh Debian 12 root: from its start to the window on an X server,
# and the packages it installed; then a second ./run.sh on the same root.
# Usage (as root, with debootstrap, Xvfb and xdotool): scripts/figures/time-to-window.sh WORKDIR [COMMIT]
# WORKDIR keeps the pristine root (WORKDIR/base, made once) and the root of this run (WORKDIR/run).
set -euo pipefail

work=$(realpath -m "$1")
commit=${2:-HEAD}
source=$(cd "$(dirname "$0")/../.." && pwd)

[ -d "$work/base" ] || { mkdir -p "$work" && debootstrap bookworm "$work/base" >"$work/debootstrap.log"; }
root=$work/run
rm -rf "$root"
cp -a "$work/base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/root/qx580"
git -C "$source" archive "$commit" | tar -x -C "$root/root/qx580"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
until DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done

packages() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c "install ok installed"; }

seconds() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.1f", to - from }'; }

# One ./run.sh in the root, in a mount namespace of its own so that no mount outlives it; prints the
# seconds to the window, of which the packages' install took the first (until the build folder is
# configured), and the processor seconds that the run and all it started took, which the load of
# other work on the machine hardly changes. Leaves the program's output in WORKDIR/run-N.log.
time_run() {
  local log=$work/run-$1.log start shell window= installed= window_at
  rm -f "$root/tmp/run.pid" "$root/tmp/run.times"
  start=$(date +%s.%N)
  unshare --mount --propagation private sh -c '
    root=$1; shift
    for folder in proc sys dev dev/pts tmp/.X11-unix; do
      mkdir -p "$root/$folder" && mount --bind "/$folder" "$root/$folder"
    done
    exec chroot "$root" "$@"' sh "$root" \
    env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DISPLAY="$display" \
      CMAKE_BUILD_PARALLEL_LEVEL=2 bash -c '
        /root/qx580/run.sh & echo $! >/tmp/run.pid
        wait $!
        times >/tmp/run.times' >"$log" 2>&1 &
  shell=$!
  until DISPLAY=$display xdotool search --onlyvisible --name "^Timer QX-580" >/dev/null 2>&1; do
    kill -0 "$shell" 2>/dev/null || { echo "run $1 ended without a window; see $log" >&2; exit 1; }
    [ -n "$installed" ] || [ ! -e "$root/root/qx580/build/CMakeCache.txt" ] || installed=$(date +%s.%N)
    sleep 0.2
  done
  window_at=$(date +%s.%N)
  window=$(cat "$root/tmp/run.pid") # run.sh, which became the window program
  kill -INT "$window"
  wait "$shell" || true
  # The second line of `times`: the children's user and system time, as 1m2.345s 0m6.789s.
  cpu=$(sed -n 2p "$root/tmp/run.times" | awk '{ for (i = 1; i <= 2; ++i) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%.0f", s }')
  echo "$(seconds "$start" "$window_at") $(seconds "$start" "${installed:-$start}") $cpu"
}

before=$(packages)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r first installing cpu < <(time_run 1)
[ -n "$first" ] || exit 1
after=$(packages)
read -r second _ _ < <(time_run 2)
[ -n "$second" ] || exit 1
echo "first ./run.sh: $first s to the window ($installing s of it installing), $cpu processor seconds," \
  "$((after - before)) packages installed ($before before, $after after)"
echo "second ./run.sh: $second s to the window"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
