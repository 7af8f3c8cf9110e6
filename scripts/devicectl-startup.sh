#!/bin/sh
# Times devicectl's common commands on a device of their own: boots one in a temporary
# root, then runs `status` and `ui --json` RUNS times each (default 50) and prints the mean
# wall time of one run. Usage: scripts/devicectl-startup.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build/release}
runs=${2:-50}
ctl="$build/bin/devicectl"
root=$(mktemp -d /tmp/parlume-startup-XXXXXX)
trap '"$ctl" --root "$root" shutdown >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
export PARLUME_NO_AUDIO=1 SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
"$ctl" --root "$root" boot --no-extension >/dev/null
"$ctl" --root "$root" wait-idle >/dev/null
for cmd in "status" "ui --json"; do
    # One run first, so the caches are warm for every timed run alike.
    "$ctl" --root "$root" $cmd >/dev/null
    start=$(date +%s%N)
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$ctl" --root "$root" $cmd >/dev/null
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo "devicectl $cmd: $(( (end - start) / runs / 1000 )) us per run (mean of $runs)"
done
