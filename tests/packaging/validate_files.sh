#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo of an install, the metainfo also against the
# desktop entry it launches.
# Usage: validate_files.sh PREFIX (the install prefix as found on disk, such as STAGE/usr/local)
set -euo pipefail

prefix=$1
desktop-file-validate "$prefix/share/applications/qx580.desktop"
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "no AppStream metainfo in $prefix/share/metainfo"; exit 1; }
appstreamcli validate-tree --no-net "$prefix"
