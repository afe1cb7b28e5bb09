#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and runs the staged qx580-sim as an installed copy:
# it finds its driver library beside it, tells its version, and its window keeps the settings in the
# user's ~/.config/qx580/ when it is closed; the staged qx580ctl-sim reads them there, and runs its plot
# helper from libexec/qx580/, the one place it is installed.
# Usage: staged_install.sh BUILD STAGE BINDIR LIBEXECDIR VERSION (the configured full folders)
set -euo pipefail
source "$(dirname "$0")/../support/window_signals.sh"

build=$1 stage=$2 bindir=$3 libexecdir=$4 version=$5
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
program="$stage$bindir/qx580-sim"

home=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
unset XDG_CONFIG_HOME LD_LIBRARY_PATH
export HOME="$home" QT_QPA_PLATFORM=offscreen
export QX580_SIM_BENCH="$home/bench"   # the staged programs' simulated bench, never the user's
cd /   # the program must find its files by its own place, not here

driver=$(ldd "$program" | awk '/libqx580port-sim/ {print $3}')
[[ $driver == "$stage"/* ]] || { echo "the staged program loads its driver from '$driver'"; exit 1; }

status=0
output=$(timeout 10 "$program" --version 2>&1) || status=$?
[ "$status" -eq 0 ] && [ "$output" = "qx580-sim $version (simulated hardware)" ] \
  || { echo "--version ended with $status and printed: $output"; exit 1; }

"$program" &
pid=$!
wait_for_close_handler "$pid" || { echo "the staged window did not come up"; exit 1; }
signal_and_wait "$pid" INT || { echo "the staged window is still open after SIGINT"; exit 1; }
pid=
[ "$status" -eq 0 ] || { echo "the staged window ended with $status"; exit 1; }

settings="$home/.config/qx580/qx580.ini"
printf '[Setup]\r\nPort=\r\nAddress=132\r\n' | cmp -s - "$settings" || { echo "no settings in $settings:"; find "$home"; exit 1; }
[ ! -e "$stage$bindir/qx580.ini" ] || { echo "the installed copy wrote beside itself"; exit 1; }

printf '[Setup]\nPort=LPT2\nAddress=4\n' >"$settings"
found=$(timeout 10 "$stage$bindir/qx580ctl-sim" find 2>&1) || { echo "staged qx580ctl-sim find failed: $found"; exit 1; }
[ "$found" = $'0\n4' ] || { echo "staged qx580ctl-sim did not take LPT2 from $settings: $found"; exit 1; }
helpers=$(cd "$stage$libexecdir/qx580" && ls)
[ "$helpers" = qx580ctl-plot ] || { echo "the helpers in $libexecdir/qx580/ are: $helpers"; exit 1; }
[ ! -e "$stage$bindir/qx580ctl-plot" ] || { echo "the plot helper is in $bindir too"; exit 1; }
record="$home/record.csv"
"$stage$bindir/qx580ctl-sim" start
watched=$(timeout 10 "$stage$bindir/qx580ctl-sim" watch --duration 0.5 --csv "$record" 2>&1) \
  || { echo "staged qx580ctl-sim watch failed: $watched"; exit 1; }
plotted=$(timeout 30 "$stage$bindir/qx580ctl-sim" plot "$record" "$home/plot.png" 2>&1) \
  || { echo "staged qx580ctl-sim plot failed: $plotted"; exit 1; }
[ -s "$home/plot.png" ] || { echo "staged qx580ctl-sim plot drew nothing: $plotted"; exit 1; }
echo "staged copy ran and saved to ~/.config/qx580/qx580.ini, qx580ctl-sim read it there and drew its plot" \
  "with the helper in $libexecdir/qx580/"
