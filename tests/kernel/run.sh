#!/usr/bin/env bash
# The virtual-machine test: the driver library as built, on Linux's own parport, parport_pc and ppdev in
# QEMU, with QX-580 modules modelled by a kernel driver at 0x278 and QEMU's own port at 0x378.
# Usage: tests/kernel/run.sh [BUILD_DIR]   (default build/, the dev preset; it builds what it needs)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$source_dir/build}")
work=$build/kernel-vm
cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/qx580-kernel
limit=${QX_VM_SECONDS:-170}

if ! qemu-system-x86_64 -version >/dev/null 2>&1; then
  echo "kernel VM test skipped: qemu-system-x86_64 cannot run on this machine"
  exit 0
fi

# Ctrl+C or TERM stops QEMU, which timeout runs in a process group of its own that the terminal's Ctrl+C
# does not reach, and leaves no half-fetched kernel in the cache.
qemu=
abi=
stop() {
  trap - INT TERM
  if [ -n "$qemu" ]; then
    kill -TERM "$qemu" 2>/dev/null || true
    wait "$qemu" || true
  fi
  if [ -n "$abi" ] && [ ! -e "$cache/$abi/unpacked" ]; then
    rm -rf "${cache:?}/$abi"
  fi
  echo "kernel VM test: interrupted"
  exit 130
}
trap stop INT TERM

# The Debian kernel that linux-image-amd64 points to now, unpacked into the cache, never installed. The
# mark "unpacked" is set once every package is fetched and unpacked whole; a run that finds no mark starts
# over.
sudo=()
[ "$(id -u)" -eq 0 ] && download_options=(-o APT::Sandbox::User=root) || { sudo=(sudo); download_options=(); }
kernel_abi() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { sub("linux-image-", "", $2); print $2; exit }'
}
# Called where set -e does not act (in an if or after ||), so every step says itself whether it failed.
fetch_kernel() {
  local packages depends deb
  rm -rf "${cache:?}/$abi" || return 1
  depends=$(apt-cache depends "linux-headers-$abi") || return 1
  packages=("linux-image-$abi" "linux-headers-$abi")
  packages+=($(awk '$1 == "Depends:" && $2 ~ /^linux-(headers|kbuild)-/ { print $2 }' <<<"$depends"))
  mkdir -p "$cache/$abi/debs" "$kernel_root" || return 1
  echo "kernel VM test: downloading ${packages[*]}"
  (cd "$cache/$abi/debs" && apt-get download -qq "${download_options[@]}" "${packages[@]}") || return 1
  for deb in "$cache/$abi/debs"/*.deb; do
    dpkg-deb -x "$deb" "$kernel_root" || return 1
  done
  local needed
  for needed in "boot/vmlinuz-$abi" "lib/modules/$abi/modules.order" "usr/src/linux-headers-$abi/Makefile" \
    "usr/src/linux-headers-*-common/Makefile"; do
    compgen -G "$kernel_root/$needed" >/dev/null ||
      { echo "kernel VM test: the packages of Linux $abi hold no $needed"; return 1; }
  done
  rm -rf "$cache/$abi/debs" && touch "$cache/$abi/unpacked"
}
abi=$(kernel_abi)
kernel_root=$cache/$abi/root
if [ -z "$abi" ] || { [ ! -e "$cache/$abi/unpacked" ] && ! fetch_kernel; }; then
  # Old package lists name a kernel the archive no longer has, or none at all.
  "${sudo[@]}" apt-get update -qq
  abi=$(kernel_abi)
  kernel_root=$cache/$abi/root
  [ -n "$abi" ] || { echo "kernel VM test: the package lists name no linux-image-amd64"; exit 1; }
  if [ ! -e "$cache/$abi/unpacked" ] && ! fetch_kernel; then
    rm -rf "${cache:?}/$abi"
    echo "kernel VM test: Linux $abi could not be fetched; the next run starts over"
    exit 1
  fi
fi
# Only the kernel in use stays: each takes about 500 MB.
for other in "$cache"/*; do
  [ "$other" = "$cache/$abi" ] || rm -rf "$other"
done
modules_dir=$kernel_root/lib/modules/$abi

# The project's programs as built, the VM checks among the tests, which ./run.sh's first configure
# leaves out, and the server's service unit, which the package's install rules make.
grep -qs '^QX_TESTS:BOOL=ON' "$build/CMakeCache.txt" && grep -qs '^QX_PACKAGING:BOOL=ON' "$build/CMakeCache.txt" ||
  cmake --preset dev -S "$source_dir" -DQX_TESTS=ON -DQX_PACKAGING=ON >/dev/null
nice -n 10 cmake --build "$build" --target qx580 qx580ctl qx580port-linux qx580-vm-check qx580-vm-window \
  qx580-vm-claimer >/dev/null
unit=$build/packaging/qx580ctl-serve.service

# The model driver, built out of tree beside the line model that the simulator compiles too.
module_build=$work/module
rm -rf "$work"
mkdir -p "$module_build"
mkdir -p "$module_build/sim" "$module_build/port"
cp "$source_dir"/kernel/Kbuild "$source_dir"/kernel/qx580_port.c "$module_build"
cp "$source_dir"/sim/qx580_model.[ch] "$module_build/sim"
cp "$source_dir"/port/qx580_bus.h "$module_build/port"
headers=$kernel_root/usr/src/linux-headers-$abi
common=$(ls -d "$kernel_root"/usr/src/linux-headers-*-common | head -n 1)
nice -n 10 make -s -C "$headers" -f "$common/Makefile" M="$module_build" modules 2>&1 | grep -v "Skipping BTF" || true
[ -f "$module_build/qx580.ko" ] || { echo "kernel VM test: the model driver did not build"; exit 1; }
vermagic() { strings -a "$1" | grep -m 1 '^vermagic='; }
if [ "$(vermagic "$module_build/qx580.ko")" != "$(vermagic "$modules_dir/kernel/drivers/parport/parport.ko")" ]; then
  echo "kernel VM test: the model driver's $(vermagic "$module_build/qx580.ko") does not match the kernel's"
  exit 1
fi

# The initramfs: busybox, the kernel modules, the programs and every shared library they load.
stage=$work/initramfs
mkdir -p "$stage"/{bin,dev,proc,sys,tmp,etc,lib/modules/qx580,opt/qx580}
ldd /bin/busybox >/dev/null 2>&1 && { echo "kernel VM test: /bin/busybox is not the static one (busybox-static)"; exit 1; }
cp /bin/busybox "$stage/bin/busybox"
cp "$source_dir/tests/kernel/guest-init.sh" "$stage/init"

add_module() {
  local name=$1 file dependency
  [ -e "$stage/lib/modules/qx580/$name.ko" ] && return
  file=$(find "$modules_dir" -name "$name.ko" -o -name "$name.ko.xz" | head -n 1)
  case $file in
    *.xz) xz -dc "$file" >"$stage/lib/modules/qx580/$name.ko" ;; # busybox insmod takes plain modules
    *) cp "$file" "$stage/lib/modules/qx580/" ;;
  esac
  for dependency in $(strings -a "$stage/lib/modules/qx580/$name.ko" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dependency"
  done
}
for module in parport parport_pc ppdev lp; do
  add_module "$module"
done
cp "$module_build/qx580.ko" "$stage/lib/modules/qx580/"

add_with_libraries() {
  local file=$1 target=$2 library
  mkdir -p "$stage$(dirname "$target")"
  cp -L "$file" "$stage$target"
  for library in $(ldd "$file" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    # The build's own libraries go where the loader looks when the build's runpath is not there: the
    # clone may sit under /tmp, which the guest mounts afresh.
    local place=$library
    [[ $library == "$build"/* ]] && place=/usr/lib/$(basename "$library")
    [ -e "$stage$place" ] || { mkdir -p "$stage$(dirname "$place")" && cp -L "$library" "$stage$place"; }
  done
}
add_with_libraries "$build/qx580" /opt/qx580/qx580
add_with_libraries "$build/qx580ctl" /opt/qx580/qx580ctl
add_with_libraries "$build/tests/qx580-vm-check" /opt/qx580/qx580-vm-check
add_with_libraries "$build/tests/qx580-vm-window" /opt/qx580/qx580-vm-window
add_with_libraries "$build/tests/qx580-vm-claimer" /opt/qx580/qx580-vm-claimer
# The server where its unit starts it, where it takes itself for an installed copy, as the package has it.
add_with_libraries "$build/qx580ctl" "$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$unit")"
cp "$unit" "$stage/opt/qx580/"
cp "$build/qx580.hlp" "$stage/opt/qx580/"
platforms=/usr/lib/$(gcc -print-multiarch)/qt6/plugins/platforms
add_with_libraries "$platforms/libqoffscreen.so" "$platforms/libqoffscreen.so"
mkdir -p "$stage/usr/share/fonts/truetype/dejavu"
cp -r /etc/fonts "$stage/etc/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$stage/usr/share/fonts/truetype/dejavu/"
# operator is in the group lp, as a user of the printer port is; guest is not. qx580-serve is the
# server's user as systemd makes one for its service: no home, no login, the group lp beside its own.
printf 'root:x:0:0:root:/tmp:/bin/sh\noperator:x:1000:100::/tmp:/bin/sh\nguest:x:1001:100::/tmp:/bin/sh\n' >"$stage/etc/passwd"
printf 'qx580-serve:x:61234:61234::/nonexistent:/usr/sbin/nologin\n' >>"$stage/etc/passwd"
printf 'root:x:0:\nlp:x:7:operator,qx580-serve\nusers:x:100:\nqx580-serve:x:61234:\n' >"$stage/etc/group"
# qx580ctl doctor's checks: the tools that its cures name, as a Debian system has them, the modules where
# modprobe looks for them, a sudo that runs the command as the VM's first process (root already) does,
# and newcomer, a user who is not in the group lp until a cure puts them there.
for tool in /usr/sbin/modprobe /usr/sbin/usermod /usr/bin/newgrp; do
  add_with_libraries "$tool" "$tool"
done
chmod 4755 "$stage/usr/bin/newgrp"
printf '#!/bin/sh\n# The VM'"'"'s sudo: its first process runs as root already.\nexec "$@"\n' >"$stage/usr/bin/sudo"
chmod 0755 "$stage/usr/bin/sudo"
cp /etc/login.defs "$stage/etc/"
mkdir -p "$stage/lib/modules/$abi/kernel"
cp "$stage"/lib/modules/qx580/*.ko "$stage/lib/modules/$abi/kernel/"
cp "$modules_dir"/modules.builtin* "$stage/lib/modules/$abi/" 2>/dev/null || true
/sbin/depmod -b "$stage" "$abi"
printf 'newcomer:x:1002:100::/tmp:/bin/sh\n' >>"$stage/etc/passwd"

# Owned by root, as a system's files are, whoever builds it: newgrp is set-user-ID root.
(cd "$stage" && find . | cpio -o -H newc -R 0:0 --quiet) >"$work/initramfs.cpio"

echo "kernel VM test: booting Linux $abi under QEMU (software emulation, at most ${limit} s)"
console=$work/console.log
started=$(date +%s)
status=0
timeout -k 5 "$limit" nice -n 10 qemu-system-x86_64 -machine pc -accel tcg -m 1024 -smp 1 \
  -nographic -no-reboot -net none -monitor none -serial "file:$console" -parallel null \
  -kernel "$kernel_root/boot/vmlinuz-$abi" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 panic=-1 quiet loglevel=3" </dev/null &
qemu=$!
wait "$qemu" || status=$?
qemu=

results=$(tr -d "\r" <"$console" | grep -a -o -E "(CHECK|FIGURE) .*" || true)
# The guest puts every kernel message on the console once it is done: a fault as the kernel shuts the
# devices down shows there.
shutdown=$(tr -d "\r" <"$console" | sed -n '/^QX-DONE/,$p')
faults=$(grep -a -E "Oops|BUG[: ]|WARNING:|Call Trace|Kernel panic" <<<"$shutdown" | head -n 3 | tr '\n' ' ' || true)
if grep -q "reboot: Power down" <<<"$shutdown" && [ -z "$faults" ]; then
  results+=$'\nCHECK poweroff-clean: ok - powered off with no fault on the console'
else
  results+=$'\nCHECK poweroff-clean: FAIL - '"${faults:-no power-off on the console}"
fi
echo "$results"
failed=0
for name in setup lpt2-open lpt2-search lpt2-rate lpt2-stop lpt2-start lpt2-reset lpt2-bus-clean \
  lpt1-claim lpt1-direction lpt1-search desktop-watches desktop-record qx580-close qx580-settings qx580-stderr \
  qx580-bus held-line held-ticks held-bus claims-per-poll lp-found lp-watch lp-load-reset lp-off-parport=0 lp-off-parport=auto lp-off-parport=none print-job-find \
  foreign-watch foreign-find foreign-no-d-state no-group-line no-group-reads no-bidi-line no-bidi-reads \
  unplug-gone unplug-back unplug-held-gone unplug-held-back unplug-search unplug-lines unplug-record \
  serve-route serve-answers serve-readings serve-stop serve-watch serve-watch-record serve-bus \
  unplug-held-file unplug-closed-gone \
  unplug-closed-back refuse-overlap-same refuse-overlap-near refuse-overlap-wrap refuse-base-taken reload \
  no-ppdev-line no-ppdev-reads root-direct-line root-direct-reads unload-clean poweroff-clean; do
  if ! grep -q "^CHECK $name: ok" <<<"$results"; then
    grep -q "^CHECK $name:" <<<"$results" || echo "CHECK $name: FAIL - never reported"
    failed=1
  fi
done
# qx580ctl doctor: each cause named with its cure, and gone after the cure as printed.
for name in parport_pc ppdev no-group late-group held no-bidi no-module stopped; do
  for part in cause cured; do
    if ! grep -q "^CHECK doctor-$name-$part: ok" <<<"$results"; then
      grep -q "^CHECK doctor-$name-$part:" <<<"$results" || echo "CHECK doctor-$name-$part: FAIL - never reported"
      failed=1
    fi
  done
done
if ! grep -q "^CHECK doctor-good: ok" <<<"$results"; then
  grep -q "^CHECK doctor-good:" <<<"$results" || echo "CHECK doctor-good: FAIL - never reported"
  failed=1
fi
if grep -q "^CHECK .*: FAIL" <<<"$results" || ! grep -a -q '^QX-DONE' "$console"; then
  failed=1
fi
if ! grep -a -q '^QX-DONE' "$console"; then
  echo "kernel VM test: the VM did not finish (QEMU status $status); the console's last lines:"
  tail -n 30 "$console"
fi
echo "kernel VM test: $(( $(date +%s) - started )) s in the VM, $([ $failed = 0 ] && echo passed || echo FAILED)"
exit $failed
