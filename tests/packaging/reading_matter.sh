#!/usr/bin/env bash
# What an installed user reads, in a staged install: every program's manual page renders without a
# warning and names its program and no command that is not installed, qx580(1) has every cause of the
# table with its cure and points to
# qx580ctl(1), which names the simulated bench's file and variables, the troubleshooting page is in
# the documentation folder with the README and the hardware guide, the README pointing to both beside
# it and into no docs/ folder, the modules-load file names the port drivers, and the changelog names
# every program.
# Usage: reading_matter.sh PREFIX TABLE GUIDE (PREFIX: the install prefix as found on disk; TABLE: the
# causes; GUIDE: the hardware guide)
set -euo pipefail

prefix=$1 table=$2 guide=$3
pages=$prefix/share/man/man1
docs=$prefix/share/doc/qx580
export LC_ALL=C MANWIDTH=1000 # one line a paragraph, so that no phrase is broken across lines
fail() { echo "$1"; exit 1; }

for program in "$prefix"/bin/*; do
  name=$(basename "$program")
  page=$pages/$name.1.gz
  [ -e "$page" ] || fail "no manual page for $name"
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $name warns: $warnings"
  man -l "$page" | sed -n '/^NAME/,/^[A-Z]/p' | grep -qw -- "$name" || fail "man $name does not name $name"
  # and names, as commands, only those that a user can run
  for named in $(man -l "$page" | sed -n '/^NAME/{n;s/ - .*//;s/,/ /g;p;q}'); do
    [ -e "$prefix/bin/$named" ] || fail "man $name names $named, which is not in $prefix/bin"
  done
  zcat "$docs/changelog.gz" | grep -qw -- "$name" || fail "the changelog does not name $name"
done

manual=$(man -l "$pages/qx580.1.gz")
# Each row "| `the line says` | what to do |", the cure with its `code` marks dropped.
while IFS= read -r row; do
  says=$(sed 's/^| `\([^`]*\)` | .*$/\1/' <<<"$row")
  cure=$(sed 's/^| `[^`]*` | \(.*\) |$/\1/; s/`//g' <<<"$row")
  grep -qF -- "$says" <<<"$manual" || fail "man qx580 lacks the cause: $says"
  grep -qF -- "$cure" <<<"$manual" || fail "man qx580 lacks the cure of '$says': $cure"
done < <(grep '^| `' "$table")
for says in "qx580ctl(1)" QX580_SIM_PPM QX580_SIM_BENCH; do
  grep -qF -- "$says" <<<"$manual" || fail "man qx580 does not name $says"
done
controls=$(man -l "$pages/qx580ctl.1.gz")
for says in QX580_SIM_PPM QX580_SIM_BENCH qx580-sim-bench; do
  grep -qF -- "$says" <<<"$controls" || fail "man qx580ctl does not name $says"
done
cmp -s "$table" "$docs/troubleshooting.md" || fail "no troubleshooting page in $docs"
cmp -s "$guide" "$docs/hardware.md" || fail "no hardware guide in $docs"
[ -f "$docs/README.md" ] || fail "no README in $docs"
# The README's links to the guide and the table lead to the copies beside it, and none to a docs/ folder
# that is not installed.
for page in hardware.md troubleshooting.md; do
  grep -qF "]($page" "$docs/README.md" || fail "the installed README does not point to $page beside it"
done
! grep -qF "](docs/" "$docs/README.md" || fail "the installed README points into docs/, which is not installed"
# ppdev and parport_pc at every boot, so that an installed user never finds them missing
loads=$(grep -v '^#' "$prefix/lib/modules-load.d/qx580.conf" 2>/dev/null | sort | tr '\n' ' ')
[ "$loads" = "parport_pc ppdev " ] || fail "$prefix/lib/modules-load.d/qx580.conf loads '$loads', not parport_pc and ppdev"
echo "$(ls "$prefix"/bin | wc -l) manual pages render and name their programs; qx580(1) has every cause and cure"
