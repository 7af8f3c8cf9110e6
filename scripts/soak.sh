#!/usr/bin/env bash
# Long soaks that ./test.sh leaves out. The killed-writer test runs with many more
# rounds (default 2000; ROUNDS=N to change) in each build that exists; then every fuzz
# target of the asan build runs from a fresh seed (FUZZ_SECONDS each, default 300), its
# findings left in a temporary folder it names.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-2000}
export PARLUME_NO_AUDIO=1 SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
ran=0
for preset in release asan; do
  bin="build/$preset/bin/foundation_tests"
  [ -x "$bin" ] || continue
  echo "== $preset: $rounds rounds"
  PARLUME_KILLED_WRITER_ROUNDS=$rounds "$bin" --gtest_filter=FileTest.AKilledWriterLeavesOldOrNewContent
  ran=1
done
[ "$ran" = 1 ] || { echo "no build found: run cmake --preset release && cmake --build --preset release first" >&2; exit 1; }
# The fuzz targets (asan build only) from fresh seeds for FUZZ_SECONDS each (default 300);
# the suite runs them for 10 s from one fixed seed.
fuzz_seconds=${FUZZ_SECONDS:-300}
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" # as the suite runs them
for target in build/asan/bin/fuzz_*; do
  [ -x "$target" ] || continue
  findings=$(mktemp -d /tmp/parlume-fuzz-XXXXXX)
  echo "== $(basename "$target"): $fuzz_seconds s, findings in $findings"
  "$target" -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 -artifact_prefix="$findings/"
done
