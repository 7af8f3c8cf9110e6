#!/bin/sh
# How often a device at rest wakes up and how much processor it uses: boots a device in a
# temporary root, opens the Parlume app, sends it home, waits until the device is idle,
# then reads /proc for SECONDS (default 10) and prints, for SpringBoard (all its threads),
# the supervisor and the app, the wake-ups a second (voluntary context switches of all
# threads) and the share of one core, beside the goal (at most 2 a second, under 0.2 %).
# Usage: scripts/idle-wakeups.sh [BUILD_DIR] [SECONDS]
# Exits 1 when a process misses the goal, 2 when the device cannot be set up.
set -eu
build=${1:-build/release}
seconds=${2:-10}
ctl="$build/bin/devicectl"
root=$(mktemp -d /tmp/parlume-idle-XXXXXX)
trap '"$ctl" --root "$root" shutdown >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
export PARLUME_NO_AUDIO=1 SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
app=org.parlume.Parlume
"$ctl" --root "$root" boot >/dev/null || exit 2
"$ctl" --root "$root" wait-idle >/dev/null || exit 2
"$ctl" --root "$root" launch "$app" >/dev/null || exit 2
"$ctl" --root "$root" wait-idle >/dev/null || exit 2
"$ctl" --root "$root" home >/dev/null || exit 2
"$ctl" --root "$root" wait-idle >/dev/null || exit 2

pid_of() { cat "$root/var/run/$1.pid" 2>/dev/null || echo 0; }
launchd=$(pid_of launchd)
springboard=$(pid_of SpringBoard)
apppid=$(pid_of "apps/$app")

# Prints "SWITCHES RUN_NS" summed over the threads of pid ("0 0" when it is gone).
sample() {
    sw=0
    ns=0
    for t in /proc/"$1"/task/*; do
        [ -r "$t/status" ] || continue
        v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null || echo 0)
        r=$(awk '{print $1}' "$t/schedstat" 2>/dev/null || echo 0)
        sw=$((sw + ${v:-0}))
        ns=$((ns + ${r:-0}))
    done
    echo "$sw $ns"
}

set -- "SpringBoard:$springboard" "launchd:$launchd" "$app:$apppid"
before=""
for p in "$@"; do before="$before $(sample "${p#*:}")"; done
start=$(date +%s%N)
sleep "$seconds"
after=""
for p in "$@"; do after="$after $(sample "${p#*:}")"; done
end=$(date +%s%N)

missed=0
i=1
for p in "$@"; do
    name=${p%%:*}
    b_sw=$(echo $before | cut -d' ' -f$((2 * i - 1)))
    b_ns=$(echo $before | cut -d' ' -f$((2 * i)))
    a_sw=$(echo $after | cut -d' ' -f$((2 * i - 1)))
    a_ns=$(echo $after | cut -d' ' -f$((2 * i)))
    line=$(awk -v n="$name" -v sw=$((a_sw - b_sw)) -v ns=$((a_ns - b_ns)) -v wall=$((end - start)) 'BEGIN {
        w = sw / (wall / 1e9); c = 100 * ns / wall;
        ok = (w <= 2 && c < 0.2) ? "ok" : "MISSED";
        printf "%-20s wakeups/s %6.2f (goal <= 2)  cpu %6.3f %% of a core (goal < 0.2)  %s\n", n, w, c, ok }')
    echo "$line"
    case "$line" in *MISSED*) missed=1 ;; esac
    i=$((i + 1))
done
exit $missed
