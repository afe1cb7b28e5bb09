#!/bin/busybox sh
# The test VM's first process: loads Linux's printer port drivers and the QX-580 model driver, runs every
# check as an ordinary user, prints the results on the serial console and powers off.
/bin/busybox --install -s /bin
export PATH=/bin
echo # the firmware leaves the console's line unfinished
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
# Readable by the ordinary users, so that the check program reads the model's counters itself.
mount -t debugfs -o mode=0755 debugfs /sys/kernel/debug

modules=/lib/modules/qx580
check=/opt/qx580/qx580-vm-check

say() { echo "CHECK $1: $2 - $3"; }

load() {
	insmod "$modules/$1.ko" ${2:+"$2"} 2>&1 || say "load-$1" FAIL "insmod $1 $2 failed"
}

# As Debian's udev leaves them: group lp, mode 0660.
grant_lp() {
	for device in /dev/parport*; do
		chgrp 7 "$device" && chmod 0660 "$device"
	done
}

as_user() {
	user=$1
	shift
	su -s /bin/sh "$user" -c "$*"
}

unload() {
	rmmod "$1" || say "unload-$1" FAIL "$(grep "^$1 " /proc/modules); open: $(ls -l /proc/[0-9]*/fd 2>/dev/null | grep parport)"
}

counter() { awk -v name="$1" '$1 == name { print $2 }' /sys/kernel/debug/qx580/counters; }

# The parportN whose base address is $1, as /proc lists the ports now.
port_at() {
	for entry in /proc/sys/dev/parport/parport*; do
		[ "$(cut -f1 "$entry/base-addr" 2>/dev/null)" = "$1" ] && echo "${entry##*/}"
	done
}

# The kernel log from here on is checked at the end for faults.
dmesg -c >/dev/null
load parport
load parport_pc
load qx580
load ppdev
grant_lp
lpt1_base=$(cut -f1 /proc/sys/dev/parport/parport0/base-addr)
lpt2_base=$(cut -f1 /proc/sys/dev/parport/parport1/base-addr)
if [ "$lpt1_base" = 888 ] && [ "$lpt2_base" = 632 ]; then
	say setup ok "parport0 at $lpt1_base ($(cat /proc/sys/dev/parport/parport0/modes)), parport1 at $lpt2_base ($(cat /proc/sys/dev/parport/parport1/modes))"
else
	say setup FAIL "parport0 at '$lpt1_base', parport1 at '$lpt2_base'"
fi

as_user operator "$check model-port"
as_user operator "$check emulated-port"
as_user operator "$check access-cost"

# The program itself: a module at its saved address on LPT2, polled a few seconds, then Ctrl+C.
settings=/opt/qx580/qx580.ini
printf '[Setup]\nPort=LPT2\nAddress=132\n' >"$settings"
chown operator /opt/qx580 "$settings"
touch -d '2000-01-01 00:00' "$settings"
accesses=$(counter accesses)
faults=$(( $(counter contention_faults) + $(counter rejected_sequences) ))
mkdir -m 0700 /tmp/runtime
chown operator /tmp/runtime
# su itself in the background, so that $! is the program's process once su has exec'd it
su -s /bin/sh operator -c "cd /tmp && HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 exec /opt/qx580/qx580 2>/tmp/qx580.err" &
program=$!
# A background job starts with SIGINT ignored, until the program sets its own handler as its window
# comes up; so Ctrl+C goes only once the program polls, and a few seconds after.
waited=0
while [ $(( $(counter accesses) - accesses )) -lt 500 ] && [ $waited -lt 60 ]; do
	sleep 1
	waited=$((waited + 1))
done
sleep 3
kill -INT "$program"
(sleep 20 && kill -KILL "$program") &
watchdog=$!
wait "$program"
status=$?
kill "$watchdog" 2>/dev/null
if [ "$status" = 0 ]; then
	say qx580-close ok "ended on SIGINT with status 0"
else
	say qx580-close FAIL "ended with status $status (137: still running 20 s after SIGINT)"
fi
if [ "$(date -r "$settings" +%Y)" != 2000 ] && grep -q '^Port=LPT2' "$settings" && grep -q '^Address=132' "$settings"; then
	say qx580-settings ok "written at close: $(tr '\n' ' ' <"$settings")"
else
	say qx580-settings FAIL "not written: $(tr '\n' ' ' <"$settings") dated $(date -r "$settings")"
fi
if grep -q LPT2 /tmp/qx580.err; then
	say qx580-stderr FAIL "$(grep LPT2 /tmp/qx580.err)"
else
	say qx580-stderr ok "no line about LPT2 in $(wc -l </tmp/qx580.err) lines of standard error"
fi
polled=$(( $(counter accesses) - accesses ))
faults=$(( $(counter contention_faults) + $(counter rejected_sequences) - faults ))
if [ "$polled" -gt 1000 ] && [ "$faults" = 0 ]; then
	say qx580-bus ok "$polled accesses on the model, 0 contention faults or rejected sequences"
else
	say qx580-bus FAIL "$polled accesses on the model, $faults contention faults and rejected sequences"
fi

# The model's port pulled out and put back, as a USB adapter is unplugged and plugged back in. $1 names
# the checks, $2 is the port now, $3 what stays of it in /proc/sys/dev/parport, $4 the number that it
# is to come back with.
knob=/sys/kernel/debug/qx580/plugged
unplug_replug() {
	echo 0 >"$knob"
	left=$(echo $(ls "/proc/sys/dev/parport/$2" 2>/dev/null))
	if [ "$(cat "$knob")" = 0 ] && [ "$left" = "$3" ] && [ ! -e "/dev/$2" ] && [ -z "$(port_at 632)" ]; then
		say "$1-gone" ok "$2 left /dev, and /proc/sys/dev/parport${left:+ but for its $left}"
	else
		say "$1-gone" FAIL "plugged reads $(cat "$knob"); /proc/sys/dev/parport/$2 holds '$left'; /dev has $(ls /dev | grep parport | tr '\n' ' ')"
	fi
	echo 1 >"$knob"
	back=$(port_at 632)
	grant_lp
	if [ "$back" = "$4" ] && [ -e "/dev/$back" ]; then
		say "$1-back" ok "the port at 632 came back as $back"
	else
		say "$1-back" FAIL "the port at 632 came back as '$back', not $4; /dev has $(ls /dev | grep parport | tr '\n' ' ')"
	fi
}

# Nothing holds the port: it comes back with its number.
unplug_replug unplug parport1 "" parport1
# An open ppdev file holds the old port across it, so the port comes back with the next free number,
# and with its own once the file is closed.
mkfifo /tmp/hold
as_user operator "$check held-file /dev/parport1" </tmp/hold >/tmp/held.out &
holder=$!
exec 4>/tmp/hold
waited=0
while ! grep -qs "^holding" /tmp/held.out && [ $waited -lt 20 ]; do
	sleep 1
	waited=$((waited + 1))
done
unplug_replug unplug-held parport1 devices parport2
echo >&4
exec 4>&-
wait "$holder"
grep -v "^holding" /tmp/held.out
unplug_replug unplug-closed parport2 "" parport1

# The causes that leave a port unreached, each with its cure on standard error.
load lp
as_user operator "$check unreachable lp-holds LPT2 'is held by another driver; unload it (sudo rmmod lp)'"
unload lp

as_user guest "$check unreachable no-group LPT2 'permission denied; add your user to the group lp'"

unload qx580
# Refused, each with its line in the kernel log: modules whose registers overlap, also across 255 to 0,
# and a base that parport0 uses.
for refusal in "overlap-same addresses=0,0 modules at 0 and 0 overlap" \
	"overlap-near addresses=0,2 modules at 0 and 2 overlap" \
	"overlap-wrap addresses=0,254 modules at 0 and 254 overlap" \
	"base-taken base=0x378 parport0 already uses base 0x378"; do
	set -- $refusal
	name=refuse-$1
	arguments=$2
	shift 2
	if insmod "$modules/qx580.ko" "$arguments" 2>/dev/null; then
		say "$name" FAIL "loaded with $arguments"
		rmmod qx580
	elif dmesg | grep -q "qx580: $*"; then
		say "$name" ok "$arguments: $(dmesg | grep "qx580: $*" | tail -n 1)"
	else
		say "$name" FAIL "$arguments refused, but the kernel log has no 'qx580: $*'"
	fi
done
load qx580 bidirectional=0
grant_lp
if [ "$(port_at 632)" = parport1 ] && [ -e /dev/parport1 ]; then
	say reload ok "reloaded, the port at 632 is parport1 again"
else
	say reload FAIL "reloaded, the port at 632 is '$(port_at 632)'"
fi
as_user operator "$check unreachable no-bidi LPT2 'cannot turn its data lines to input (no bidirectional mode)'"

unload ppdev
as_user operator "$check unreachable no-ppdev LPT2 'does not exist; load the printer port drivers'"

# Every driver out, as at shutdown: the kernel log since the first load holds no fault.
unload qx580
unload parport_pc
unload parport
faults=$(dmesg | grep -E "Oops|BUG[: ]|WARNING:|Call Trace|legacy no-device")
if [ -z "$faults" ]; then
	say unload-clean ok "qx580, parport_pc and parport unloaded; no fault in $(dmesg | wc -l) lines of kernel log"
else
	say unload-clean FAIL "$(echo "$faults" | head -n 5 | tr '\n' ' ')"
fi

echo QX-DONE
# Every kernel message on the console from here, so that a fault at power-off shows there.
dmesg -n 8
poweroff -f
