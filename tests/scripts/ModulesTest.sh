#!/usr/bin/env bash
# ModulesTest.sh SOURCE_DIR: a PARLUME_MODULES that names a folder which is no module, or a
# module without a floor it stands on, fails the configure and says why; a list of the
# lowest floors configures.
set -euo pipefail
src=$1
tmp=$(mktemp -d /tmp/parlume-modules-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
configure() { cmake -S "$src" -B "$tmp/build" -G Ninja -DPARLUME_BENCH=OFF -DPARLUME_MODULES="$1" >"$tmp/out" 2>&1; }
while IFS='|' read -r modules reason; do
  rm -rf "$tmp/build"
  if configure "$modules"; then fail "$modules configured"; fi
  grep -q "$reason" "$tmp/out" || fail "$modules: no \"$reason\" in: $(cat "$tmp/out")"
done <<'CASES'
platform/objc;platform/nothing|platform/nothing is not a module
platform/objc;store|store needs platform/substrate, which is not in the list
platform/substrate|platform/substrate needs platform/objc
CASES
rm -rf "$tmp/build"
configure "platform/objc;platform/substrate" || fail "the two lowest floors did not configure: $(cat "$tmp/out")"
echo ok
