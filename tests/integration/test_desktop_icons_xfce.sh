#!/usr/bin/env bash
# Xfce's desktop icons through xfconfd on a private session bus: the shell
# hides them (style 0) while it runs and puts the starting style back when it
# quits, on SIGTERM, and after kill -9 at the next start, also after a loop of
# kills; the state reports the real visibility.
source "$(dirname "$0")/lib.sh"
xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd /usr/lib/xfce4/xfconf/xfconfd 2>/dev/null | head -n1 || true)
if [ -z "$xfconfd" ] || ! command -v xfconf-query >/dev/null; then
  echo "skip: xfconf is not installed"; exit 0
fi
start_xvfb
spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 5 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out")
spawn xfconfd "$xfconfd"
export XDG_CURRENT_DESKTOP=XFCE
wait_until 10 xfconf-query -c xfce4-desktop -l || fail "xfconfd does not answer"

MARKER=$HOME/.local/state/Calventa/desktop-icons.json
style() { xfconf-query -c xfce4-desktop -p /desktop-icons/style 2>/dev/null; }
style_is() { [ "$(style)" = "$1" ]; }
marker_holds() {  # the style the marker would put back
  /usr/bin/python3 -c 'import json,sys; m=json.load(open(sys.argv[1])); print(json.loads(m["setting"])["value"])' "$MARKER" 2>/dev/null
}
marker_pid() {
  /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$MARKER" 2>/dev/null
}
hidden_by() { [ "$(marker_pid)" = "$1" ] && style_is 0; }
start_shell() {  # waits until this shell has hidden the icons
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 20 hidden_by "$shell_pid" || fail "style is $(style) while the shell runs, want 0"
}
stop_shell() {  # how: quit | TERM
  if [ "$1" = quit ]; then "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  else kill -TERM "$shell_pid"; fi
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end on $1"
}

# Records every change of the channel from now on (xfconf-query -m), ready
# once it has seen a change of a property of its own. The monitor subscribes
# a moment after it starts, and setting a property to the value it already
# holds reports nothing, so every probe writes a new value.
watch_count=0
probe_change() {
  xfconf-query -c xfce4-desktop -p /calventa-test/probe -n -t string -s "$(date +%s.%N)"
  grep -q /calventa-test/probe "$WORK/$watch_name.out"
}
watch_style() {
  watch_count=$((watch_count + 1)); watch_name=watch$watch_count
  spawn "$watch_name" stdbuf -oL xfconf-query -c xfce4-desktop -m
  watch_pid=$LAST_PID
  wait_until 10 probe_change || fail "xfconf-query -m does not report changes"
}
no_style_change() {
  kill "$watch_pid" 2>/dev/null || true
  ! grep -q /desktop-icons/style "$WORK/$watch_name.out"
}

for start in 2 1; do
  xfconf-query -c xfce4-desktop -p /desktop-icons/style -n -t int -s "$start"
  start_shell
  [ "$(marker_holds)" = "$start" ] || fail "the marker holds '$(marker_holds)', want $start"
  # What the state reports is what the desktop shows, whoever changed it.
  "$CALVENTACTL" state >"$WORK/state.json" 2>&1
  grep -q '"desktopIconsHidden": true' "$WORK/state.json" || fail "state: icons not hidden: $(grep -m1 -E 'desktopIcons|calventactl' "$WORK/state.json")"
  xfconf-query -c xfce4-desktop -p /desktop-icons/style -s 2
  "$CALVENTACTL" state >"$WORK/state.json" 2>&1
  grep -q '"desktopIconsHidden": false' "$WORK/state.json" \
    || fail "state missed the change: $(grep -m1 -E 'desktopIcons|calventactl' "$WORK/state.json"), style $(style)"
  xfconf-query -c xfce4-desktop -p /desktop-icons/style -s 0
  stop_shell quit
  style_is "$start" || fail "after quit: style $(style), want $start"
  [ ! -e "$MARKER" ] || fail "the marker outlived a normal end"
  pass "style $start: hidden while running, back after quit"

  start_shell
  stop_shell TERM
  style_is "$start" || fail "after SIGTERM: style $(style), want $start"
  pass "style $start: back after SIGTERM"

  start_shell
  kill -9 "$shell_pid"
  wait_until 30 process_gone "$shell_pid" || fail "the shell outlived kill -9"
  style_is 0 || fail "style $(style) right after kill -9"
  # The next start keeps the icons hidden: no flip to the saved style and
  # back to 0, which xfdesktop 4.18 does not always survive.
  watch_style
  start_shell
  no_style_change || fail "the start after kill -9 flipped the style: $(tr '\n' ' ' <"$WORK/$watch_name.out")"
  stop_shell quit
  style_is "$start" || fail "after kill -9, start and quit: style $(style), want $start"
  pass "style $start: back after kill -9 and the next start"
done

# A loop of kills: every start puts the first style back before hiding again,
# so the marker always names the user's style.
xfconf-query -c xfce4-desktop -p /desktop-icons/style -s 2
for i in $(seq 20); do
  start_shell
  [ "$(marker_holds)" = 2 ] || fail "kill $i: the marker holds '$(marker_holds)'"
  kill -9 "$shell_pid"
  wait_until 30 process_gone "$shell_pid" || fail "the shell outlived kill -9"
done
start_shell
stop_shell quit
style_is 2 || fail "after 20 kills: style $(style), want 2"
pass "20 kills in a row: style 2 every time"

# Already hidden before the start: left hidden, nothing put back.
xfconf-query -c xfce4-desktop -p /desktop-icons/style -s 0
spawn shell "$CALVENTA"
shell_pid=$LAST_PID
wait_until 30 log_has "dom ready" || fail "the page did not report ready"
stop_shell quit
style_is 0 || fail "icons hidden before the start came back: style $(style)"
[ ! -e "$MARKER" ] || fail "a marker without hiding"
pass "hidden before the start: stays hidden"

# Without the property (xfdesktop's default): removed again afterwards.
xfconf-query -c xfce4-desktop -p /desktop-icons/style -r
start_shell
stop_shell quit
if xfconf-query -c xfce4-desktop -p /desktop-icons/style >/dev/null 2>&1; then
  fail "the unset style was left at $(style)"
fi
pass "unset style: unset again afterwards"
