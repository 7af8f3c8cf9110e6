#!/usr/bin/env bash
# InstallTest.sh BUILD_DIR: installs the build into a temporary prefix and uses only what
# was installed. Where user namespaces allow it, the build tree's outputs are hidden
# (empty folders mounted over them); in any case no process of the device may map a
# file of the build tree. A private session bus that knows only the prefix's D-Bus
# services starts the installed device on the first notify-send; the notification
# becomes a bulletin; shutdown ends the device; a device running without the server
# makes the bus's start fail. Then the installed --help, manual page
# and completion must agree on the commands, the completion must complete, and the
# device's window (on a private X server, when there is one) must have the desktop
# entry's StartupWMClass.
set -euo pipefail
build=$(cd "$1" && pwd -P)

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${2:-}" != --inside ]; then
  for program in dbus-daemon notify-send man; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed (scripts/deps.sh installs it)"; exit 0; }
  done
  tmp=$(mktemp -d /tmp/parlume-install-XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
  # Hidden build tree when a private mount namespace can be had; the checks below hold either way.
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount bash "$0" "$build" --inside "$tmp" hide
  else
    echo "note: no user namespaces here; the build tree stays visible, and the maps check guards it"
    bash "$0" "$build" --inside "$tmp" keep
  fi
  exit $?
fi

tmp=$3
P=$tmp/prefix
if [ "$4" = hide ]; then
  for d in bin lib Parlume.app testlibs; do
    [ -d "$build/$d" ] && mount -t tmpfs none "$build/$d"
  done
  [ -z "$(ls -A "$build/lib")" ] || fail "the build's lib folder is still visible"
fi

dctl=$P/bin/devicectl
busPid= xPid=
cleanup() {
  "$dctl" shutdown >/dev/null 2>&1 || true
  "$dctl" --root "$tmp/window-device" shutdown >/dev/null 2>&1 || true
  if [ -n "$xPid" ]; then kill "$xPid" 2>/dev/null || true; wait "$xPid" 2>/dev/null || true; fi
  if [ -n "$busPid" ]; then kill "$busPid" 2>/dev/null || true; wait "$busPid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Nothing installed names the build tree: no run path, and no text of a program or a file
# (debug information may, as it says where the sources were built).
isElf() { [ "$(head -c4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }
while IFS= read -r -d '' f; do
  if isElf "$f"; then
    if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -vq '\$ORIGIN'; then fail "$f has a run path that is not \$ORIGIN-relative"; fi
    objcopy --strip-debug "$f" "$tmp/stripped"
    if grep -qF "$build" "$tmp/stripped"; then fail "$f names the build tree"; fi
  elif grep -qF "$build" "$f"; then
    fail "$f names the build tree"
  fi
done < <(find "$P" -type f -print0)
rm -f "$tmp/stripped"

# The default device of a user whose home is the test's; no window, no sound.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export PARLUME_NO_AUDIO=1
unset PARLUME_DEVICE_ROOT PARLUME_NOTIFICATION_SERVER DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME"
root=$XDG_DATA_HOME/parlume/device

cat >"$tmp/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp</listen>
  <servicedir>$P/share/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$tmp/bus.conf" --nofork --print-address=3 3>"$tmp/address" 2>"$tmp/bus.log" &
busPid=$!
until [ -s "$tmp/address" ]; do
  kill -0 "$busPid" 2>/dev/null || fail "dbus-daemon did not start: $(cat "$tmp/bus.log")"
  sleep 0.01
done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/address")

# Nothing runs yet: the bus starts the installed device for the first notification,
# which the device then answers.
"$dctl" status >/dev/null 2>&1 && fail "a device runs before the first notification"
notify-send -a Mail "Anna" "Lunch at noon?" || fail "notify-send was not answered: $(cat "$tmp/bus.log")"
notify-send -a Chat "Ben" "On my way" || fail "the second notify-send was not answered"
status=$("$dctl" status) || fail "the installed devicectl does not reach the started device"
grep -qx 'bulletins=2' <<<"$status" || fail "expected both notifications as bulletins: $status"
grep -qx 'notificationServer=serving' <<<"$status" || fail "the device does not serve: $status"
sb=$(cat "$root/var/run/SpringBoard.pid")
[ "$(readlink "/proc/$sb/exe")" = "$P/lib/parlume/SpringBoard" ] || fail "SpringBoard runs from $(readlink "/proc/$sb/exe")"
for pid in "$sb" "$(cat "$root/var/run/launchd.pid")"; do
  if grep -F "$build/" "/proc/$pid/maps" >"$tmp/maps"; then fail "pid $pid maps files of the build tree: $(head -3 "$tmp/maps")"; fi
done
# The app, installed on the device from the prefix, starts with the installed libraries.
"$dctl" launch org.parlume.Parlume >/dev/null || fail "the installed app does not launch"
"$dctl" wait-idle >/dev/null || fail "the device does not become idle with the app"
grep -qx 'front=org.parlume.Parlume' <<<"$("$dctl" status)" || fail "the app is not in front: $(cat "$root/var/log/org.parlume.Parlume.log" 2>/dev/null)"

# The installed --help, manual page and completion name the same commands.
helpCommands() { sed -n 's/^  \([a-z]\)/\1/p' | sed 's/ | /\n/g' | awk '{print $1}' | grep -E '^[a-z][a-z-]*$' | sort -u; }
fromHelp=$("$dctl" --help | helpCommands)
fromMan=$(LC_ALL=C MANWIDTH=200 man -l -P cat "$P/share/man/man1/devicectl.1.gz" 2>/dev/null |
          sed -n '/^COMMANDS/,/^[A-Z]/{s/^       //;p}' | helpCommands)
completions() {
  bash -c 'source "$1"; shift; COMP_WORDS=(devicectl "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _devicectl; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$P/share/bash-completion/completions/devicectl" "$@"
}
fromCompletion=$(completions "" | grep -v '^-' | sort -u)
[ "$(wc -l <<<"$fromHelp")" -ge 20 ] || fail "too few commands read from --help: $fromHelp"
[ "$fromHelp" = "$fromMan" ] || fail "--help and the manual page differ: $(diff <(echo "$fromHelp") <(echo "$fromMan"))"
[ "$fromHelp" = "$fromCompletion" ] || fail "--help and the completion differ: $(diff <(echo "$fromHelp") <(echo "$fromCompletion"))"

# What the completion offers after a command: words typed, then lines it must offer.
while IFS='|' read -r words expected; do
  read -ra typed <<<"$words"
  [ "${words: -1}" = " " ] && typed+=("")
  got=$(completions "${typed[@]}")
  for e in $expected; do
    grep -qx -- "$e" <<<"$got" || fail "completing '$words' does not offer $e (offers: $(tr '\n' ' ' <<<"$got"))"
  done
done <<'EOF'
boot --|--window --foreground --notification-server
nc |open close
prefs |set unset
prefs set Banner|BannerColour BannerColourAlpha BannerImage
prefs unset Speech|SpeechToggle SpeechText
launch |org.parlume.Parlume
post --app org.parlume.P|org.parlume.Parlume
key |return backspace escape home
ui --|--json
EOF
[ -z "$(completions nosuchcommand "")" ] || fail "an unknown command gets completions"

# The user unit and the desktop entry name the installed program; the unit is sound where systemd can say.
grep -qx "ExecStart=$dctl boot --foreground --window --notification-server" "$P/lib/systemd/user/parlume-notifications.service" ||
  fail "the unit does not start the installed devicectl in the foreground"
grep -qx "SystemdService=parlume-notifications.service" "$P/share/dbus-1/services/org.parlume.Notifications.service" ||
  fail "the D-Bus service does not name the unit"
grep -qx "Exec=$dctl boot --window --notification-server" "$P/share/applications/parlume.desktop" || fail "the desktop entry's Exec"
[ -f "$P/share/icons/hicolor/48x48/apps/parlume.png" ] || fail "no 48 x 48 icon"
if command -v systemd-analyze >/dev/null; then
  MANPATH=$P/share/man systemd-analyze verify "$P/lib/systemd/user/parlume-notifications.service" ||
    fail "systemd-analyze verify finds fault with the unit"
fi

# The device's window has the class the desktop entry names (where a private X server can be had).
if command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && command -v xprop >/dev/null; then
  Xvfb -displayfd 4 -nolisten tcp -screen 0 800x1300x24 4>"$tmp/display" 2>"$tmp/xvfb.log" &
  xPid=$!
  until [ -s "$tmp/display" ]; do
    kill -0 "$xPid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.01
  done
  display=:$(head -n1 "$tmp/display")
  DISPLAY=$display "$dctl" --root "$tmp/window-device" boot --window >/dev/null || fail "boot --window on Xvfb"
  window=$(DISPLAY=$display xwininfo -root -tree | awk '/"Parlume"/ {print $1; exit}')
  [ -n "$window" ] || fail "no window called Parlume on the X server"
  class=$(sed -n 's/^StartupWMClass=//p' "$P/share/applications/parlume.desktop")
  [ "$(DISPLAY=$display xprop -id "$window" WM_CLASS)" = "WM_CLASS(STRING) = \"$class\", \"$class\"" ] ||
    fail "the window's class is not the desktop entry's $class: $(DISPLAY=$display xprop -id "$window" WM_CLASS)"
  "$dctl" --root "$tmp/window-device" shutdown
else
  echo "note: Xvfb, xwininfo or xprop missing; the window's class is not checked"
fi

# shutdown ends the device the bus started.
"$dctl" shutdown || fail "shutdown failed"
if "$dctl" status >/dev/null 2>&1; then fail "the device still answers after shutdown"; fi
[ ! -e "$root/var/run/launchd.pid" ] || fail "the supervisor's pid file stays after shutdown"

# A device booted by hand without the server makes the bus's start fail (at once, not after
# its timeout); shut down, the next notification starts it serving, with the old bulletins.
"$dctl" boot >/dev/null || fail "a plain boot"
if notify-send -a Mail "Anna" "Are you there?" 2>"$tmp/refused"; then fail "notify-send was answered by a device that does not serve"; fi
grep -q "exited with status 1" "$tmp/refused" || fail "the bus's start did not fail as refused: $(cat "$tmp/refused")"
"$dctl" shutdown
notify-send -a Mail "Anna" "There you are" || fail "notify-send after the shutdown"
grep -qx 'bulletins=3' <<<"$("$dctl" status)" || fail "expected the two kept bulletins and the new one: $("$dctl" status)"
"$dctl" shutdown
echo "ok: installed into $P and started by the bus"
