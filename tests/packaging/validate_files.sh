#!/usr/bin/env bash
# Validates the desktop entries and the AppStream metainfo of an install, the metainfo also against the
# desktop entries it launches: one launchable for each entry, and no other.
# Usage: validate_files.sh PREFIX (the install prefix as found on disk, such as STAGE/usr/local)
set -euo pipefail

prefix=$1
entries=("$prefix"/share/applications/*.desktop)
[ -f "${entries[0]}" ] || { echo "no desktop entry in $prefix/share/applications"; exit 1; }
desktop-file-validate "${entries[@]}"
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "no AppStream metainfo in $prefix/share/metainfo"; exit 1; }
launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}" | sort)
installed=$(for entry in "${entries[@]}"; do basename "$entry"; done | sort)
[ "$launched" = "$installed" ] || {
  echo "the metainfo launches '${launched//$'\n'/ }' but the desktop entries are '${installed//$'\n'/ }'"
  exit 1
}
appstreamcli validate-tree --no-net "$prefix"
