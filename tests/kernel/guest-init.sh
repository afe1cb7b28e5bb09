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
# The instrument server's clients reach it on loopback.
ifconfig lo 127.0.0.1 up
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
# As Debian's printing packages have them at every boot: the printer driver lp beside ppdev.
load parport
load parport_pc
load qx580
load ppdev
load lp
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
as_user operator "$check claim-cost"

faults_now() { echo $(( $(counter contention_faults) + $(counter rejected_sequences) )); }
# The check $1 on the model's bus since $accesses and $faults were taken: over 1000 accesses by $2,
# and no contention fault or rejected sequence.
bus_clean() {
	polled=$(( $(counter accesses) - accesses ))
	faults=$(( $(faults_now) - faults ))
	if [ "$polled" -gt 1000 ] && [ "$faults" = 0 ]; then
		say "$1" ok "$polled accesses on the model by $2, 0 contention faults or rejected sequences"
	else
		say "$1" FAIL "$polled accesses on the model, $faults contention faults and rejected sequences"
	fi
}

# The window program in the background as operator, its standard error into $1; its process is $program.
settings=/opt/qx580/qx580.ini
mkdir -m 0700 /tmp/runtime
chown operator /tmp/runtime
start_window() {
	# su itself in the background, so that $! is the program's process once su has exec'd it
	su -s /bin/sh operator -c "cd /tmp && HOME=/tmp XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 exec /opt/qx580/qx580 2>$1" &
	program=$!
	# A background job starts with SIGINT ignored, until the program sets its own handler as its window
	# comes up; so Ctrl+C goes only once the program polls.
	from=$(counter accesses)
	waited=0
	while [ $(( $(counter accesses) - from )) -lt 500 ] && [ $waited -lt 60 ]; do
		sleep 1
		waited=$((waited + 1))
	done
}
# Ctrl+C for the window; its exit status in $status.
stop_window() {
	kill -INT "$program"
	(sleep 20 && kill -KILL "$program") &
	watchdog=$!
	wait "$program"
	status=$?
	kill "$watchdog" 2>/dev/null
}
# qx580ctl watch on LPT2 as operator: $1 the address, $2 the interval, $3 how long, $4 the record; its
# standard error goes beside the record.
watch_lpt2() {
	su -s /bin/sh operator -c "/opt/qx580/qx580ctl watch --port LPT2 --address $1 --interval $2 --duration $3 --csv $4 $5 >$4.out 2>$4.err" &
}

# A desktop's day: the window at its saved address on LPT2, and two records at once on LPT2 beside it,
# one of the same module and one of the module at 0, with the printer driver lp loaded; then Ctrl+C.
printf '[Setup]\nPort=LPT2\nAddress=132\n' >"$settings"
chown operator /opt/qx580 "$settings"
touch -d '2000-01-01 00:00' "$settings"
accesses=$(counter accesses)
faults=$(faults_now)
# The search of the first checks left every module stopped.
as_user operator "/opt/qx580/qx580ctl start --port LPT2 --address 0"
as_user operator "/opt/qx580/qx580ctl start --port LPT2 --address 132"
start_window /tmp/qx580.err
watch_lpt2 0 10ms 8s /tmp/watch0.csv
first=$!
watch_lpt2 132 10ms 8s /tmp/watch132.csv
second=$!
wait "$first"
first_status=$?
wait "$second"
second_status=$?
stop_window
if [ "$first_status" = 0 ] && [ "$second_status" = 0 ] && ! grep -q "LPT2:" /tmp/watch0.csv.err /tmp/watch132.csv.err; then
	say desktop-watches ok "both records ended with status 0, no line about LPT2 on their standard error"
else
	say desktop-watches FAIL "status $first_status and $second_status; $(cat /tmp/watch0.csv.err /tmp/watch132.csv.err | tr '\n' ' ')"
fi
as_user operator "$check records desktop-record /tmp/watch0.csv /tmp/watch132.csv"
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
bus_clean qx580-bus "the window and both records"

# Another program, not of this library, holds the port through ppdev for 2 s: the window leaves the port
# alone while that program's file is open, says so once, and keeps its pace.
mkdir -m 0755 /tmp/held-window
printf '[Setup]\nPort=LPT2\nAddress=132\n' >/tmp/held-window/qx580.ini
chown -R operator /tmp/held-window # the window saves its settings as it closes
faults=$(faults_now)
as_user operator "/opt/qx580/qx580-vm-window /tmp/held-window 6 2000 $check hold /dev/parport1 2000 on-cue"
faults=$(( $(faults_now) - faults ))
if [ "$faults" = 0 ]; then
	say held-bus ok "0 contention faults or rejected sequences while the port was held"
else
	say held-bus FAIL "$faults contention faults and rejected sequences while the port was held"
fi

# --- The printer driver lp on the module's port: each of its calls right after our Start, Stop and
# Reset of the module at 132, while a watch of ours runs; the model counts the commands the modules take.
lp_of_port() { dmesg | sed -n "s/.*\(lp[0-9]*\): using $1 .*/\1/p" | tail -n 1; }
lp_traffic() {
	lp=$(lp_of_port parport1)
	if [ -z "$lp" ] || [ ! -e "/dev/$lp" ]; then
		say lp-found FAIL "no lp device on parport1: $(dmesg | grep ' using parport' | tr '\n' ' ')"
		return
	fi
	chgrp 7 "/dev/$lp" && chmod 0660 "/dev/$lp"
	say lp-found ok "/dev/$lp serves parport1, the module's port"
	su -s /bin/sh operator -c "exec /opt/qx580/qx580ctl watch --port LPT2 --address 132 --interval 50ms --duration 120s --csv /tmp/lp-watch.csv 2>/tmp/lp-watch.csv.err" &
	watcher=$!
	for command in start stop reset; do
		for call in open print reset status device-id; do
			as_user operator "$check lp-after $command $call /dev/$lp /dev/parport1"
		done
	done
	kill -TERM "$watcher" 2>/dev/null
	wait "$watcher"
	watched=$?
	if [ "$watched" = 0 ] && ! grep -q "LPT2:" /tmp/lp-watch.csv.err; then
		say lp-watch ok "the watch beside lp's calls ended with status 0, $(($(wc -l </tmp/lp-watch.csv) - 1)) rows, no line about LPT2"
	else
		say lp-watch FAIL "status $watched; $(head -c 300 /tmp/lp-watch.csv.err | tr '\n' ' ')"
	fi
	# lp loaded with reset=1 resets every port it takes, right after our Reset here.
	as_user operator "/opt/qx580/qx580ctl reset --port LPT2 --address 132"
	before=$(awk '/_taken/ { sum += $2 } END { print sum }' /sys/kernel/debug/qx580/counters)
	rmmod lp && load lp reset=1
	after=$(awk '/_taken/ { sum += $2 } END { print sum }' /sys/kernel/debug/qx580/counters)
	say lp-load-reset ok "lp loaded with reset=1 right after our Reset: the modules took $((after - before)) commands ($(grep _taken /sys/kernel/debug/qx580/counters | tr '\n' ' '))"
	echo "FIGURE lp-traffic: lp loaded with reset=1 right after reset: $((after - before)) commands"
	# Kept off the module's port: lp on the printer's port alone, on ports where a printer answers the
	# IEEE 1284 device ID, which the module never does, or on none.
	for option in parport=0 parport=auto parport=none; do
		rmmod lp && load lp "$option"
		on=$(ls /sys/bus/parport/devices/parport1/ | grep '^lp' | tr '\n' ' ')
		if [ -z "$on" ]; then
			say "lp-off-$option" ok "lp loaded with $option leaves parport1 alone: $(ls /sys/bus/parport/devices/ | tr '\n' ' ')"
		else
			say "lp-off-$option" FAIL "lp loaded with $option is on parport1: $on"
		fi
	done
	rmmod lp && load lp
}
lp_traffic

# --- qx580ctl find while lp prints a job on the module's port: the modules, or the search could not
# complete; never a report of no module.
find_beside_print_job() {
	lp=$(lp_of_port parport1)
	started=$(date +%s)
	dd if=/dev/zero of="/dev/$lp" bs=256k count=1 2>/dev/null &
	printer=$!
	waited=0
	while [ "$(cat /proc/sys/dev/parport/parport1/devices/active)" != lp ] && [ $waited -lt 40 ]; do
		sleep 0.05
		waited=$((waited + 1))
	done
	held=$(cat /proc/sys/dev/parport/parport1/devices/active)
	as_user operator "/opt/qx580/qx580ctl find --port LPT2" >/tmp/print-find.out 2>/tmp/print-find.err
	found=$?
	still=$([ -d "/proc/$printer" ] && echo "still printing" || echo "done printing")
	wait "$printer"
	said="$(cat /tmp/print-find.out /tmp/print-find.err | tr '\n' ' ')"
	if [ "$found" = 0 ] && [ "$(tr '\n' ' ' </tmp/print-find.out)" = "0 4 132 " ] || { [ "$found" = 1 ] && grep -qi "not complete" /tmp/print-find.out /tmp/print-find.err; }; then
		say print-job-find ok "holder '$held' at the start, $still at the end (the job took $(($(date +%s) - started)) s): status $found, $said"
	else
		say print-job-find FAIL "holder '$held' at the start, $still at the end: status $found, $said"
	fi
}
find_beside_print_job

# --- A program that is not of this library beside ours: it keeps /dev/parport1 open through ppdev and
# claims the port for 30 ms in every 100 ms, waiting in PPCLAIM for it. A watch and a search of ours end
# on time with the one line of such a neighbour, and no process of ours ever sleeps in state D.
alive() {
	state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)
	[ -n "$state" ] && [ "$state" != Z ]
}
foreign_neighbour() {
	/opt/qx580/qx580-vm-claimer /dev/parport1 30 100 60 >/tmp/claimer.out 2>&1 &
	claimer=$!
	waited=0
	while ! grep -qs claiming /tmp/claimer.out && [ $waited -lt 100 ]; do
		sleep 0.1
		waited=$((waited + 1))
	done
	started=$(date +%s)
	su -s /bin/sh operator -c "exec /opt/qx580/qx580ctl watch --port LPT2 --address 132 --interval 100ms --duration 3s --keep-going --csv /tmp/foreign.csv >/tmp/foreign.out 2>/tmp/foreign.err" &
	watcher=$!
	su -s /bin/sh operator -c "exec /opt/qx580/qx580ctl find --port LPT2 >/tmp/foreign-find.out 2>/tmp/foreign-find.err" &
	finder=$!
	asleep=""
	samples=0
	watch_end=""
	find_end=""
	while { alive "$watcher" || alive "$finder"; } && [ $samples -lt 300 ]; do
		for pid in $watcher $finder; do
			# with the kernel function that it sleeps in, so that a short sleep tells itself from a hang
			[ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = D ] && asleep="$asleep $pid in $(cat "/proc/$pid/wchan" 2>/dev/null)"
		done
		[ -z "$watch_end" ] && ! alive "$watcher" && watch_end=$(($(date +%s) - started))
		[ -z "$find_end" ] && ! alive "$finder" && find_end=$(($(date +%s) - started))
		sleep 0.1
		samples=$((samples + 1))
	done
	[ -z "$watch_end" ] && ! alive "$watcher" && watch_end=$(($(date +%s) - started))
	[ -z "$find_end" ] && ! alive "$finder" && find_end=$(($(date +%s) - started))
	hung=""
	alive "$watcher" && hung="$hung watch"
	alive "$finder" && hung="$hung find"
	# Hung processes of ours end once the neighbour is gone.
	[ -n "$hung" ] && kill "$claimer"
	wait "$watcher"
	watch_status=$?
	wait "$finder"
	find_status=$?
	kill "$claimer" 2>/dev/null
	wait "$claimer"
	line="LPT2: /dev/parport1 is open in another program through ppdev"
	rows=$(($(wc -l </tmp/foreign.csv) - 1))
	if [ -z "$hung" ] && [ "${watch_end:-99}" -le 8 ] && [ "$rows" -ge 20 ] && [ "$(grep -c "$line" /tmp/foreign.err)" = 1 ]; then
		say foreign-watch ok "a 3 s watch --keep-going ended after ${watch_end} s, status $watch_status, $rows rows; $(grep -m 1 "$line" /tmp/foreign.err | cut -c1-150)..."
	else
		say foreign-watch FAIL "hung:${hung:- none}; ended after ${watch_end:-never} s, status $watch_status; $(head -c 400 /tmp/foreign.err | tr '\n' ' ')"
	fi
	if [ -z "$hung" ] && [ "${find_end:-99}" -le 12 ] && [ "$find_status" = 1 ] && grep -q "$line" /tmp/foreign-find.err; then
		say foreign-find ok "ended after ${find_end} s with status 1: $(cat /tmp/foreign-find.out /tmp/foreign-find.err | tr '\n' ' ' | cut -c1-300)"
	else
		say foreign-find FAIL "hung:${hung:- none}; ended after ${find_end:-never} s, status $find_status: $(cat /tmp/foreign-find.out /tmp/foreign-find.err | tr '\n' ' ' | cut -c1-300)"
	fi
	if [ -z "$asleep" ] && [ -z "$hung" ]; then
		say foreign-no-d-state ok "no process of ours in state D in $samples looks at /proc/PID/stat; the neighbour $(tail -n 1 /tmp/claimer.out)"
	else
		say foreign-no-d-state FAIL "in state D:$asleep; hung:$hung"
	fi
	# The checks after these follow a running module, which the search beside the print job stopped.
	as_user operator "/opt/qx580/qx580ctl start --port LPT2 --address 132"
}
foreign_neighbour

# --- The instrument server as its service unit runs it: the unit's command and environment, as a user
# with no home, no password and no group but its own and lp, as systemd makes one for the service; its
# settings from /etc/qx580/qx580.ini. A watch of the same module beside it, and a client that starts,
# stops and resets the module between its readings.
serve_beside_watch() {
	unit=/opt/qx580/qx580ctl-serve.service
	command=$(sed -n 's/^ExecStart=//p' "$unit")
	environment=$(sed -n 's/^Environment=//p' "$unit" | sed 's|%E|/etc|g')
	mkdir -p /etc/qx580
	printf '[Setup]\nPort=LPT2\nAddress=132\n' >/etc/qx580/qx580.ini
	faults=$(faults_now)
	accesses=$(counter accesses)
	su -s /bin/sh qx580-serve -c "cd / && exec env -i $environment $command" >/tmp/serve.out 2>/tmp/serve.err &
	server=$!
	waited=0
	while ! grep -qs "listening on" /tmp/serve.out && alive "$server" && [ $waited -lt 100 ]; do
		sleep 0.1
		waited=$((waited + 1))
	done
	listen=$(sed -n 's/.*listening on //p' /tmp/serve.out)
	watch_lpt2 132 10ms 8s /tmp/serve-watch.csv
	watcher=$!
	as_user operator "$check serve-client ${listen%:*} ${listen##*:} 'LPT2 132' 6"
	wait "$watcher"
	watch_status=$?
	kill -TERM "$server"
	wait "$server"
	server_status=$?
	if [ "$server_status" = 0 ] && [ -n "$listen" ] && ! grep -q "LPT2:" /tmp/serve.err; then
		say serve-stop ok "'$command' as qx580-serve listened on $listen, ended on SIGTERM with status 0, no line about LPT2"
	else
		say serve-stop FAIL "'$command': status $server_status; $(cat /tmp/serve.out /tmp/serve.err | head -c 400 | tr '\n' ' ')"
	fi
	if [ "$watch_status" = 0 ] && ! grep -q "LPT2:" /tmp/serve-watch.csv.err; then
		say serve-watch ok "the watch beside the server ended with status 0, no line about LPT2"
	else
		say serve-watch FAIL "status $watch_status; $(head -c 300 /tmp/serve-watch.csv.err | tr '\n' ' ')"
	fi
	as_user operator "$check shared-record serve-watch-record /tmp/serve-watch.csv"
	bus_clean serve-bus "the server, its client and the watch"
	# The checks after these follow a running module.
	as_user operator "/opt/qx580/qx580ctl start --port LPT2 --address 132"
}
serve_beside_watch

# The model's port pulled out and put back, as a USB adapter is unplugged and plugged back in. $1 names
# the checks, $2 is the port now, $3 what stays of it in /proc/sys/dev/parport; then $4 the number that
# it is to come back with.
knob=/sys/kernel/debug/qx580/plugged
pull_out() {
	echo 0 >"$knob"
	left=$(echo $(ls "/proc/sys/dev/parport/$2" 2>/dev/null))
	if [ "$(cat "$knob")" = 0 ] && [ "$left" = "$3" ] && [ ! -e "/dev/$2" ] && [ -z "$(port_at 632)" ]; then
		say "$1-gone" ok "$2 left /dev, and /proc/sys/dev/parport${left:+ but for its $left}"
	else
		say "$1-gone" FAIL "plugged reads $(cat "$knob"); /proc/sys/dev/parport/$2 holds '$left'; /dev has $(ls /dev | grep parport | tr '\n' ' ')"
	fi
}
put_back() {
	echo 1 >"$knob"
	back=$(port_at 632)
	grant_lp
	if [ "$back" = "$2" ] && [ -e "/dev/$back" ]; then
		say "$1-back" ok "the port at 632 came back as $back"
	else
		say "$1-back" FAIL "the port at 632 came back as '$back', not $2; /dev has $(ls /dev | grep parport | tr '\n' ' ')"
	fi
}
unplug_replug() {
	pull_out "$1" "$2" "$3"
	put_back "$1" "$4"
}

# Nothing holds the port: it comes back with its number.
unplug_replug unplug parport1 "" parport1
# An open ppdev file holds the old port across it, so the port comes back with the next free number;
# the window and a record run across it, and a search is made while it is out.
mkfifo /tmp/hold
as_user operator "$check held-file /dev/parport1" </tmp/hold >/tmp/held.out &
holder=$!
exec 4>/tmp/hold
waited=0
while ! grep -qs "^holding" /tmp/held.out && [ $waited -lt 20 ]; do
	sleep 1
	waited=$((waited + 1))
done
start_window /tmp/unplug-qx580.err
watch_lpt2 132 20ms 12s /tmp/unplug.csv --keep-going
recording=$!
sleep 3
# lp's device, the first on the port, was the one /proc listed; lp lets go of the port as it goes
pull_out unplug-held parport1 ""
sleep 1
as_user operator "/opt/qx580/qx580ctl find --port LPT2" >/tmp/unplug-find.out 2>/tmp/unplug-find.err
found=$?
sleep 1
put_back unplug-held parport2
wait "$recording"
stop_window
if [ "$found" = 1 ] && [ ! -s /tmp/unplug-find.out ]; then
	say unplug-search ok "found nothing while the port was out: $(grep -m 1 LPT2 /tmp/unplug-find.err)"
else
	say unplug-search FAIL "status $found, found '$(cat /tmp/unplug-find.out | tr '\n' ' ')'"
fi
for told in /tmp/unplug-qx580.err /tmp/unplug.csv.err; do
	gone=$(grep -c "LPT2: /dev/parport1: the port has gone" "$told")
	again=$(grep -c "LPT2: /dev/parport2 works again" "$told")
	if [ "$gone" = 1 ] && [ "$again" = 1 ] && grep -A 100 "the port has gone" "$told" | grep -q "works again"; then
		say unplug-lines ok "$told: $(grep -m 1 "the port has gone" "$told" | cut -c1-80)..., then $(grep -m 1 "works again" "$told")"
	else
		say unplug-lines FAIL "$told: $gone lines of the port gone, $again of it working again: $(cat "$told" | tr '\n' ' ')"
	fi
done
as_user operator "$check gap-record unplug /tmp/unplug.csv"
echo >&4
exec 4>&-
wait "$holder"
grep -v "^holding" /tmp/held.out
unplug_replug unplug-closed parport2 "" parport1

# The causes that leave a port unreached, each with its cure on standard error.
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
# Root may use direct I/O where no ppdev device serves the port, and says so; nothing answers at 0x278,
# where the model is a port of the kernel's and not of the machine's I/O space.
$check unreachable root-direct LPT2 'no ppdev device; direct I/O at 0x278'

# qx580ctl doctor, for each cause the VM can make: it names the cause with its cure; the cure is run as
# printed where it is a command (and done by hand where it is not: a holder that lets go, the BIOS's
# port mode); then the cause is gone. The module's port is LPT2; doctor runs as a user in a login of its own.
doctor_run() {
	doctor_user=$1
	shift
	doctor_out=$(su -s /bin/sh "$doctor_user" -c "cd /tmp && /opt/qx580/qx580ctl doctor --port LPT2 $*" 2>/dev/null)
	doctor_status=$?
}
# $1 the check, $2 what the failing step says
doctor_cause() {
	doctor_line=$(echo "$doctor_out" | grep -m 1 -e "^FAIL  .*$2")
	if [ "$doctor_status" = 1 ] && [ -n "$doctor_line" ]; then
		say "doctor-$1-cause" ok "$doctor_line"
	else
		say "doctor-$1-cause" FAIL "status $doctor_status: $(echo "$doctor_out" | grep -v '^ok' | tr '\n' ' ')"
	fi
}
# The command of the cure in the failing line: $1 a pattern of it.
doctor_cure() { echo "$doctor_line" | grep -o -m 1 -e "$1" | head -n 1; }
# $1 the check, $2 the cure that was run, $3 what the failing step said, $4 the start of its step when ok
doctor_cured() {
	if ! echo "$doctor_out" | grep -q -e "^FAIL  .*$3" && echo "$doctor_out" | grep -q -e "^ok    $4"; then
		say "doctor-$1-cured" ok "after '$2': $(echo "$doctor_out" | grep -m 1 -e "^ok    $4")"
	else
		say "doctor-$1-cured" FAIL "after '$2': $(echo "$doctor_out" | grep -v '^ok' | tr '\n' ' ')"
	fi
}
# A cure run as root, as sudo would run it for $1, whose shell gives $USER.
doctor_as_root() { USER=$1 PATH=/usr/sbin:/usr/bin:/bin sh -c "$2" >/dev/null 2>&1; }

doctor_checks() {
	# every driver in and the model's port bidirectional again, as on a good setup
	unload qx580
	load qx580
	load ppdev
	grant_lp

	# parport_pc out (lp with it, which holds its ports), ppdev in
	unload lp
	unload parport_pc
	doctor_run operator --address 132
	doctor_cause parport_pc "kernel drivers: parport_pc is not loaded"
	cure=$(doctor_cure 'sudo modprobe -a parport_pc ppdev')
	doctor_as_root root "$cure"
	grant_lp # as udev does for the ports that come back
	doctor_run operator --address 132
	doctor_cured parport_pc "$cure" "kernel drivers" "kernel drivers: parport, parport_pc and ppdev are loaded"

	unload ppdev
	doctor_run operator --address 132
	doctor_cause ppdev "kernel drivers: ppdev is not loaded"
	cure=$(doctor_cure 'sudo modprobe -a parport_pc ppdev')
	doctor_as_root root "$cure"
	grant_lp
	doctor_run operator --address 132
	doctor_cured ppdev "$cure" "device file" "device file: /dev/parport1, group lp"

	# newcomer's login that began before they were added to lp: it runs doctor on its cue, then the
	# cure that doctor prints, in that same login
	mkfifo /tmp/doctor-cue
	cat >/tmp/doctor-late.sh <<-'EOF'
		read cue </tmp/doctor-cue
		doctor="/opt/qx580/qx580ctl doctor --port LPT2 --address 132"
		$doctor >/tmp/doctor-late.out 2>/dev/null
		cure=$(grep -o -m 1 'newgrp lp' /tmp/doctor-late.out | head -n 1)
		echo "$cure" >/tmp/doctor-late.cure
		echo "$doctor" | PATH=/usr/bin:/bin $cure >/tmp/doctor-newgrp.out 2>/dev/null
	EOF
	su -s /bin/sh newcomer -c "cd /tmp && sh /tmp/doctor-late.sh" &
	late=$!
	doctor_run newcomer --address 132
	doctor_cause no-group "device file: /dev/parport1: permission denied; add your user to the group lp"
	cure=$(doctor_cure 'sudo usermod -aG lp \$USER')
	doctor_as_root newcomer "$cure"
	doctor_run newcomer --address 132 # a new login, as su gives
	doctor_cured no-group "$cure, then a new login" "device file" "device file: /dev/parport1, group lp"
	echo go >/tmp/doctor-cue
	wait "$late"
	doctor_out=$(cat /tmp/doctor-late.out)
	doctor_status=1
	grep -q "every step is ok" /tmp/doctor-late.out && doctor_status=0
	doctor_cause late-group "permission denied; your user was added to the group lp after this login"
	doctor_out=$(cat /tmp/doctor-newgrp.out)
	doctor_cured late-group "$(cat /tmp/doctor-late.cure) in the same login" "device file" \
		"device file: /dev/parport1, group lp"

	# another program keeps the port a while
	as_user operator "$check hold /dev/parport1 3000" >/tmp/doctor-hold.out &
	holder=$!
	waited=0
	while ! grep -qs "^holding" /tmp/doctor-hold.out && [ $waited -lt 20 ]; do
		sleep 1
		waited=$((waited + 1))
	done
	doctor_run operator --address 132
	doctor_cause held "holder: /dev/parport1 is held by another program"
	wait "$holder"
	doctor_run operator --address 132
	doctor_cured held "the other program let go" "holder" "holder: nobody holds parport1 now"

	# a port without a bidirectional mode, which only the BIOS setup changes
	unload qx580
	load qx580 bidirectional=0
	grant_lp
	doctor_run operator --address 132
	doctor_cause no-bidi "parport1 at 0x278, not bidirectional"
	unload qx580
	load qx580
	grant_lp
	doctor_run operator --address 132
	doctor_cured no-bidi "the port set bidirectional" "ports:" "ports: .*parport1 at 0x278, bidirectional"

	# no module at the address: the search that the cure names finds the modules, and leaves them stopped
	doctor_run operator --address 200
	doctor_cause no-module "module: no module answers at address 200 on LPT2"
	cure=$(doctor_cure 'qx580ctl find --port LPT2')
	found=$(su -s /bin/sh operator -c "cd /tmp && PATH=/opt/qx580:/bin $cure" 2>/dev/null | tr '\n' ' ')
	doctor_run operator --address 132
	doctor_cured no-module "$cure, which found $found" "module:" "module: answers at address 132 on LPT2"
	doctor_cause stopped "counting: the module is stopped"
	cure=$(doctor_cure 'qx580ctl start --port LPT2 --address 132')
	su -s /bin/sh operator -c "cd /tmp && PATH=/opt/qx580:/bin $cure" >/dev/null 2>&1
	doctor_run operator --address 132
	doctor_cured stopped "$cure" "counting" "counting: "
	if [ "$doctor_status" = 0 ] && [ "$(echo "$doctor_out" | grep -c '^ok')" = 7 ]; then
		say doctor-good ok "status 0, $(echo "$doctor_out" | tr '\n' '|')"
	else
		say doctor-good FAIL "status $doctor_status: $(echo "$doctor_out" | tr '\n' '|')"
	fi

	# as the checks after these expect: lp loaded, ppdev not
	load lp
	unload ppdev
}
doctor_checks


# Every driver out, as at shutdown: the kernel log since the first load holds no fault.
unload qx580
unload lp
unload parport_pc
unload parport
faults=$(dmesg | grep -E "Oops|BUG[: ]|WARNING:|Call Trace|legacy no-device")
if [ -z "$faults" ]; then
	say unload-clean ok "qx580, lp, parport_pc and parport unloaded; no fault in $(dmesg | wc -l) lines of kernel log"
else
	say unload-clean FAIL "$(echo "$faults" | head -n 5 | tr '\n' ' ')"
fi

echo QX-DONE
# Every kernel message on the console from here, so that a fault at power-off shows there.
dmesg -n 8
poweroff -f
