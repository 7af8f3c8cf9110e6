#!/usr/bin/env bash
# ForegroundBootTest.sh BUILD_DIR: devicectl boot --foreground as a service manager runs it.
# The process that ran it is the device's supervisor until SIGTERM stops the device in
# order (the bulletins are kept for the next boot); a second foreground boot is refused;
# when the supervisor dies outright, SpringBoard goes with it.
set -euo pipefail
dctl=$(cd "$1" && pwd -P)/bin/devicectl
tmp=$(mktemp -d /tmp/parlume-foreground-XXXXXX)
root=$tmp/device
fg=
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
  [ -n "$fg" ] && kill -KILL "$fg" 2>/dev/null || true
  "$dctl" --root "$root" shutdown >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export PARLUME_NO_AUDIO=1
unset PARLUME_NOTIFICATION_SERVER DISPLAY WAYLAND_DISPLAY

# Starts a foreground boot in the background of this script; returns once SpringBoard answers.
startForeground() {
  # The redirection below empties the file only once the child runs: without this, the
  # loop could read the previous boot's "ready" line and go on before SpringBoard answers.
  rm -f "$tmp/fg.out"
  "$dctl" --root "$root" boot --foreground >"$tmp/fg.out" 2>"$tmp/fg.err" &
  fg=$!
  until grep -q '^ready in [0-9]* ms$' "$tmp/fg.out" 2>/dev/null; do
    kill -0 "$fg" 2>/dev/null || fail "boot --foreground ended: $(cat "$tmp/fg.err")"
    sleep 0.01
  done
}
value() { "$dctl" --root "$root" status | sed -n "s/^$1=//p"; }

startForeground
[ "$(cat "$root/var/run/launchd.pid")" = "$fg" ] || fail "the supervisor is not the process that ran boot"
[ "$("$dctl" --root "$root" post --app com.example.mail --title Anna --message Lunch)" -ge 1 ] || fail "post"
[ "$(value bulletins)" = 1 ] || fail "the bulletin did not arrive"

# A second foreground boot has nothing to supervise; a plain boot finds the device running.
if "$dctl" --root "$root" boot --foreground 2>"$tmp/second.err"; then fail "a second foreground boot succeeded"; fi
grep -q "already runs, supervised by pid $fg" "$tmp/second.err" || fail "the refusal says: $(cat "$tmp/second.err")"
[ "$("$dctl" --root "$root" boot)" = "already running" ] || fail "a plain boot beside the foreground one"

# SIGTERM (systemctl stop) stops the device in order and ends the process with status 0.
sb=$(cat "$root/var/run/SpringBoard.pid")
kill -TERM "$fg"
rc=0
wait "$fg" || rc=$?
fg=
[ "$rc" = 0 ] || fail "the foreground boot ended with status $rc after SIGTERM"
if kill -0 "$sb" 2>/dev/null; then fail "SpringBoard outlived its supervisor"; fi
if "$dctl" --root "$root" status >/dev/null 2>&1; then fail "the device still answers"; fi
[ ! -e "$root/var/run/launchd.pid" ] && [ ! -e "$root/var/run/SpringBoard.pid" ] || fail "pid files stay after the stop"

# The next boot has the bulletin; SIGKILL of the supervisor takes SpringBoard with it.
startForeground
[ "$(value bulletins)" = 1 ] || fail "the bulletin was not kept across the stop"
sb=$(cat "$root/var/run/SpringBoard.pid")
kill -KILL "$fg"
wait "$fg" 2>/dev/null || true
fg=
while kill -0 "$sb" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$sb/stat" 2>/dev/null)" != Z ]; do sleep 0.01; done
if "$dctl" --root "$root" status >/dev/null 2>&1; then fail "the device answers without its supervisor"; fi

# Started with its standard input closed, the supervisor and SpringBoard read /dev/null.
rm -f "$tmp/fg.out"
"$dctl" --root "$root" boot --foreground 0<&- >"$tmp/fg.out" 2>"$tmp/fg.err" &
fg=$!
until grep -q '^ready in [0-9]* ms$' "$tmp/fg.out" 2>/dev/null; do
  kill -0 "$fg" 2>/dev/null || fail "boot --foreground without stdin ended: $(cat "$tmp/fg.err")"
  sleep 0.01
done
[ "$(readlink "/proc/$fg/fd/0")" = /dev/null ] || fail "the supervisor's stdin is $(readlink "/proc/$fg/fd/0")"
sb=$(cat "$root/var/run/SpringBoard.pid")
[ "$(readlink "/proc/$sb/fd/0")" = /dev/null ] || fail "SpringBoard's stdin is $(readlink "/proc/$sb/fd/0")"
kill -TERM "$fg"
wait "$fg" || fail "the foreground boot without stdin ended with status $?"
fg=
echo "ok"
