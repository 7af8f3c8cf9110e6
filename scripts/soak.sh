#!/usr/bin/env bash
# Long soaks that ./test.sh leaves out. The killed-writer test runs with many more
# rounds (default 2000; ROUNDS=N to change) in each build that exists.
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
