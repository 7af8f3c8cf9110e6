#!/usr/bin/env bash
# scripts/package.sh [BUILD_DIR]: builds the release preset (or uses BUILD_DIR as built)
# and makes the Debian package from it, parlume_<version>_<arch>.deb in BUILD_DIR/package;
# then checks it (scripts/check-package.sh: contents, Depends:, lintian when installed).
# Installing it is up to you: sudo apt install ./build/release/package/parlume_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
if [ -z "$build" ]; then
  ./scripts/deps.sh --package
  build=build/release
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
fi
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >"$build/cpack.log" ||
  { cat "$build/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/package/parlume_*.deb)
./scripts/check-package.sh "$deb"
echo "package: $deb"
