#!/usr/bin/env bash
# The instrument server's systemd unit as installed: systemd-analyze verify takes it whole (its program
# and its manual page there, every setting known), and its security rating stays low. The staged copy
# is verified with its program and its manual page where the stage holds them.
# Usage: service_unit.sh STAGE PREFIX BINDIR MANDIR (the configured prefix and full bin and man folders)
set -euo pipefail

stage=$1 prefix=$2 bindir=$3 mandir=$4
unit=$stage$prefix/lib/systemd/system/qx580ctl-serve.service
[ -f "$unit" ] || { echo "no service unit at $unit"; exit 1; }
grep -q "^ExecStart=$bindir/qx580ctl serve --listen 127.0.0.1:5025\$" "$unit" ||
  { echo "the unit does not run $bindir/qx580ctl serve on loopback: $(grep '^ExecStart=' "$unit")"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|^ExecStart=$bindir/|ExecStart=$stage$bindir/|" "$unit" >"$work/qx580ctl-serve.service"
said=$(MANPATH=$stage$mandir systemd-analyze verify "$work/qx580ctl-serve.service" 2>&1) ||
  { echo "systemd-analyze verify refuses the unit: $said"; exit 1; }
[ -z "$said" ] || { echo "systemd-analyze verify warns: $said"; exit 1; }

# The exposure runs from 0 (every protection) to 10 (none); a unit above 2.0 has lost a protection.
rating=$(systemd-analyze security --offline=true "$unit" 2>&1 | grep "Overall exposure level") || true
systemd-analyze security --offline=true --threshold=20 "$unit" >/dev/null 2>&1 ||
  { echo "the unit's exposure is above 2.0: ${rating:-no rating}"; exit 1; }
echo "systemd-analyze verify takes the unit; ${rating#→ }"
