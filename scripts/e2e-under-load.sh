#!/usr/bin/env bash
# Runs the end-to-end suites while busy loops hold every processor they run on, to
# show that no device test depends on how fast the machine is.
#
#   scripts/e2e-under-load.sh [--cores LIST] [--loops N] [--rounds N] [BUILD...]
#
# LIST is a taskset processor list (default: every processor); N busy loops run on
# each processor of it (default 3) beside the tests, which run on the same
# processors, one per processor at a time; each build folder (default build/asan and
# build/release) runs the suites N rounds (default 2). Exits non-zero when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."

cores="0-$(($(nproc) - 1))"
loops=3
rounds=2
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --loops) loops="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -eq 0 ] && builds=(build/asan build/release)

# The processors of the list, one a line.
expand() {
  local IFS=,
  for part in $1; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
mapfile -t cpus < <(expand "$cores")

pids=()
stop_loops() { [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null || true; }
trap stop_loops EXIT
for cpu in "${cpus[@]}"; do
  for _ in $(seq "$loops"); do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    pids+=($!)
  done
done
echo "e2e-under-load: ${#pids[@]} busy loops on processors $cores"

suites='^(Device|DeviceTest|Apps|HostileLoad|ParlumeApp|StylePagesOnDevice|PagesOnDevice|Install)\.'
status=0
for build in "${builds[@]}"; do
  for round in $(seq "$rounds"); do
    echo "e2e-under-load: $build, round $round"
    if ! taskset -c "$cores" ctest --test-dir "$build" -R "$suites" -j "${#cpus[@]}" --output-on-failure --timeout 600; then
      status=1
    fi
  done
done
exit $status
