#!/usr/bin/env bash
# test.sh [PRESET...]: builds the project in each preset and runs the whole suite in each;
# by default the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer, the fuzz
# targets with short runs) and the optimised build (with the benchmarks compiled). CI
# gives its presets (.ci/run: ci-asan ci), which treat warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
# No test may open a sound device or a window.
export PARLUME_NO_AUDIO=1 SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(asan release)
# Both suites run even when the first fails; the last line sums them up, and the
# exit status is non-zero when any test failed.
status=0
reports=()
for preset in "${presets[@]}"; do
  # A preset that says nothing of warnings builds with them as warnings, whatever an
  # earlier configure of its folder left.
  case $preset in
    ci*) cmake --preset "$preset" >/dev/null ;;
    *) cmake --preset "$preset" -DPARLUME_WERROR=OFF >/dev/null ;;
  esac
  cmake --build --preset "$preset" -j "$jobs"
  report="build/$preset/ctest-junit.xml"
  rm -f "$report"
  ctest --test-dir "build/$preset" -j "$jobs" --output-on-failure --timeout 600 --output-junit ctest-junit.xml || status=1
  reports+=("$preset=$report")
done
./scripts/test-summary.sh "${reports[@]}"
exit $status
