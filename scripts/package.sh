#!/usr/bin/env bash
# Makes the Debian package build-package/qx580_<version>_<arch>.deb with CPack, from a release build for
# the prefix /usr with Debian's hardening flags. With --check it then runs lintian on the package, and
# desktop-file-validate and appstreamcli validate on the files it holds, checks that it holds the
# documents of /usr/share/doc/qx580/ and the server's systemd unit, which it leaves disabled, and lists
# the helpers in /usr/libexec/qx580/, none of them on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

scripts/setup/install-deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package >/dev/null \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build --preset package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/*.deb)
echo "made $deb"
$check || exit 0

# The documents a user reads, beside the manual pages.
listing=$(dpkg-deb -c "$deb")
for document in README.md hardware.md troubleshooting.md; do
  grep -q " \./usr/share/doc/qx580/$document\$" <<<"$listing" || { echo "$deb lacks /usr/share/doc/qx580/$document"; exit 1; }
done

# The server's unit, left disabled: no maintainer script of the package enables or starts it.
unit=./usr/lib/systemd/system/qx580ctl-serve.service
grep -q " $unit\$" <<<"$listing" || { echo "$deb lacks ${unit#.}"; exit 1; }
# tar names the patterns that no member matches, and goes on with the others
maintainer=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO --wildcards './*inst' './*rm' 2>/dev/null || true)
! grep -q -e systemctl -e deb-systemd <<<"$maintainer" || { echo "$deb enables or starts a service on install"; exit 1; }

# The programs' helpers, which nobody runs by hand.
helpers=$(sed -n 's|.* \./usr/libexec/qx580/\([^/][^/]*\)$|\1|p' <<<"$listing")
grep -qx qx580ctl-plot <<<"$helpers" || { echo "$deb lacks /usr/libexec/qx580/qx580ctl-plot"; exit 1; }
for helper in $helpers; do
  ! grep -q " \./usr/bin/$helper\$" <<<"$listing" || { echo "$deb has the helper $helper in /usr/bin"; exit 1; }
  echo "helper: /usr/libexec/qx580/$helper"
done

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
tests/packaging/validate_files.sh "$contents/usr"
lintian --fail-on error,warning "$deb"
echo "the package holds its documents and passes lintian, desktop-file-validate and appstreamcli validate"
