#!/usr/bin/env bash
# PackageTest.sh SOURCE_DIR BUILD_DIR: makes the Debian package of the build in a
# temporary folder and checks it as scripts/package.sh does (never installs it).
set -euo pipefail
source_dir=$1 build=$2
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-shlibdeps is not installed (scripts/deps.sh installs dpkg-dev)"; exit 0; }
tmp=$(mktemp -d /tmp/parlume-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" || { cat "$tmp/cpack.log" >&2; exit 1; }
debs=("$tmp"/parlume_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no parlume_*.deb" >&2; exit 1; }
"$source_dir/scripts/check-package.sh" "${debs[0]}"
