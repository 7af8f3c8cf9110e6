#!/usr/bin/env bash
# scripts/check-package.sh DEB: shows the package's control fields and contents and checks
# them: the name and file name, a Depends: line computed from the binaries, the installed
# product under /usr and nothing of the build (tests, benchmarks); then lintian, when it is
# installed, must report no errors. Exits non-zero on the first fault.
set -euo pipefail
deb=$1
fail() { echo "check-package: $*" >&2; exit 1; }
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
echo "$info"
echo "$contents"
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg-deb --field "$deb" Architecture)
[ "$(dpkg-deb --field "$deb" Package)" = parlume ] || fail "the package is not called parlume"
[ "$(basename "$deb")" = "parlume_${version}_${arch}.deb" ] || fail "file name $(basename "$deb") is not parlume_${version}_${arch}.deb"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# shlibdeps' work: the C library and the libraries the platform is built on.
for lib in libc6 libcairo2 libpango-1.0-0 libespeak-ng1 libsystemd0 libsdl2; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends: lacks $lib"
done
for path in ./usr/bin/devicectl ./usr/lib/parlume/SpringBoard ./usr/lib/parlume/ParlumePro.dylib \
            ./usr/lib/parlume/Parlume ./usr/lib/parlume/devicectl_media.so ./usr/share/parlume/Parlume.app/Info.plist \
            ./usr/share/parlume/ParlumePro.plist ./usr/share/dbus-1/services/org.parlume.Notifications.service \
            ./usr/lib/systemd/user/parlume-notifications.service ./usr/share/applications/parlume.desktop \
            ./usr/share/icons/hicolor/256x256/apps/parlume.png ./usr/share/man/man1/devicectl.1.gz \
            ./usr/share/bash-completion/completions/devicectl ./usr/share/doc/parlume/copyright \
            ./usr/share/doc/parlume/changelog.gz ./usr/share/doc/parlume/README.md; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
if grep -E '_tests$|/bench_|/testlibs/|SBProbe|parlume_testapp|/make-' <<<"$contents"; then fail "the package holds tests or build tools"; fi
if grep -vE ' \./(usr/|$)' <<<"$contents" | grep -q .; then fail "the package installs outside /usr"; fi
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || fail "lintian reports errors"
else
  echo "check-package: lintian is not installed; skipped"
fi
