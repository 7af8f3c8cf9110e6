#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything needed to
# build, run and test the project (with --bench, the benchmarks' optional yardsticks
# too). Quiet when nothing is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev fonts-inter fonts-dejavu-core
  libpng-dev libjpeg62-turbo-dev
  libsdl2-dev
  libcurl4-openssl-dev nlohmann-json3-dev liblitehtml-dev
  libplist-dev
  espeak-ng libespeak-ng-dev
  gettext psmisc procps
  python3 sox strace
  libsystemd-dev dbus-daemon libnotify-bin
  man-db dpkg-dev xvfb x11-utils
)

# Benchmark-only: OpenCV's box filter as the blur's yardstick. The build does without it.
if [ "${1:-}" = "--bench" ]; then
  packages+=(libopencv-imgproc-dev)
fi
# Package checks: lintian, which scripts/check-package.sh runs when it is installed.
if [ "${1:-}" = "--package" ]; then
  packages+=(lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
