#!/usr/bin/env bash
# The real calventa under Xvfb: the orb's elliptic shape at the right edge,
# expansion by resting the pointer on the orb or by calventactl, collapse when
# the pointer leaves, the panel opening to the right of an orb at the left
# edge, the tool-window hints, one settings process, quitting.
source "$(dirname "$0")/lib.sh"
start_xvfb

BG='#204060'
xsetroot -solid "$BG"
have_wm=0
if command -v xfwm4 >/dev/null && command -v dbus-daemon >/dev/null; then
  # xfwm4 reads its settings over D-Bus: a private session bus for it alone,
  # started here so that it ends with the test.
  spawn dbus dbus-daemon --session --nofork --print-address=1
  wait_until 5 test -s "$WORK/dbus.out" || fail "no session bus for the window manager"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out") spawn xfwm4 xfwm4 --compositor=off
  wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' && have_wm=1
fi

# With no shell running, state says so rather than answer for one.
if "$CALVENTACTL" state >"$WORK/state.out" 2>"$WORK/state.err"; then
  fail "calventactl state answered without a shell: $(head -c 200 "$WORK/state.out")"
fi
grep -q "no running shell process" "$WORK/state.err" || fail "state without a shell: $(cat "$WORK/state.err")"
grep -q '"viewMode": "orb"' <<<"$("$CALVENTACTL" state --computed)" || fail "state --computed printed no state"
pass "calventactl state without a shell says so; --computed still prints one"

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
geometry_of() {
  xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print w "x" h "+" x "+" y}'
}
shape_is() { [ "$(shape_of)" = "$1" ]; }
shot() { import -window root "$WORK/shot.png"; }
# pixel X Y of the last shot, as an sRGB triple
pixel() { convert "$WORK/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
background() { shot && pixel 5 5; }
painted_at() { shot && [ "$(pixel "$1" "$2")" != "$(pixel 5 5)" ]; }

# On a 1920 x 1080 screen the metrics are the reference ones: a 35 px orb 24 px
# from the right edge, vertically centred, in a 793 x 423 shell, clipped to the
# ellipse reaching 20 px beyond the orb.
ORB_ELLIPSE="75x75+718+174"
wait_until 10 shape_is "$ORB_ELLIPSE" || fail "orb shape is '$(shape_of)', want $ORB_ELLIPSE"
[ "$(geometry_of)" = "793x423+1123+328" ] || fail "orb shell geometry is $(geometry_of)"
pass "orb: shell 793x423+1123+328 clipped to $ORB_ELLIPSE"

orb_x=1878 orb_y=539  # the orb's centre
wait_until 10 painted_at $orb_x $orb_y || fail "the orb is not drawn"
shot
[ "$(pixel 1842 503)" = "$(pixel 5 5)" ] || fail "the corner of the ellipse's box is not see-through"
[ "$(pixel 1700 540)" = "$(pixel 5 5)" ] || fail "the shell beside the orb is not see-through"
pass "orb drawn inside an ellipse; the rest of the shell is clipped away"

if [ $have_wm -eq 1 ]; then
  xprop -id "$win" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY || fail "not a utility window"
  wait_until 5 sh -c "xprop -id $win _NET_WM_STATE | grep -q _NET_WM_STATE_STICKY" || fail "not sticky"
  states=$(xprop -id "$win" _NET_WM_STATE)
  for s in SKIP_TASKBAR SKIP_PAGER ABOVE STICKY; do
    grep -q "_NET_WM_STATE_$s" <<<"$states" || fail "_NET_WM_STATE lacks $s: $states"
  done
  pass "tool window: utility type, skip taskbar and pager, above, sticky"
else
  echo "skip: no window manager, tool-window states not checked"
fi
icon=$(xprop -id "$win" _NET_WM_ICON)
grep -q "Icon (16 x 16)" <<<"$icon" && grep -q "Icon (32 x 32)" <<<"$icon" || fail "window icon not at 16 and 32 px"
pass "window icon at 16 and 32 px"

# The 20 px ring around the orb is inside the shape but does not count.
xdotool mousemove $((orb_x - 30)) $orb_y
sleep 1.5
shape_is "$ORB_ELLIPSE" || fail "the ring around the orb expanded the panel"
pass "pointer on the ring: no expansion"

# Resting on the orb expands the panel in place.
xdotool mousemove $orb_x $orb_y
wait_until 5 shape_is "793x423+0+0" || fail "resting on the orb did not expand it (shape $(shape_of))"
[ "$(geometry_of)" = "793x423+1123+328" ] || fail "the window moved on expansion: $(geometry_of)"
log_has "ExpandOrb: anchorRect={Left:1861 Top:522 Right:1896 Bottom:557}, shellRect={Left:1123 Top:328 Right:1916 Bottom:751}, placement=left" \
  || fail "expansion not logged with its rectangles"
wait_until 10 painted_at 1300 540 || fail "the panel is not drawn beside the orb"
pass "resting on the orb expanded the panel to its left"

# Leaving the panel folds it back into the orb, without moving the window.
xdotool mousemove 200 200
wait_until 5 shape_is "$ORB_ELLIPSE" || fail "leaving the panel did not collapse it (shape $(shape_of))"
[ "$(geometry_of)" = "793x423+1123+328" ] || fail "the window moved on collapse: $(geometry_of)"
pass "pointer off the panel: collapsed to the orb in place"

# calventactl expand and collapse, the pointer resting inside the shell but off the orb.
xdotool mousemove 1500 540
sleep 0.5
shape_is "$ORB_ELLIPSE" || fail "the pointer beside the orb expanded it"
"$CALVENTACTL" expand || fail "calventactl expand failed"
wait_until 5 shape_is "793x423+0+0" || fail "calventactl expand did not expand"
# The running shell answers, not a state computed beside it.
# Read whole: grep -q ends at the first match, and under pipefail the
# writer's broken pipe would fail the check.
grep -q '"viewMode": "panel"' <<<"$("$CALVENTACTL" state)" || fail "calventactl state does not show the open panel"
sleep 1  # past the pause after expanding: the pointer is on the panel, it stays open
shape_is "793x423+0+0" || fail "the panel collapsed with the pointer on it"
"$CALVENTACTL" collapse || fail "calventactl collapse failed"
wait_until 5 shape_is "$ORB_ELLIPSE" || fail "calventactl collapse did not collapse"
pass "calventactl expand and collapse"

# An orb dragged to the left edge opens its panel to the right and stays put.
xdotool mousemove 900 900
xdotool windowmove "$win" -718 100
wait_until 5 sh -c "xwininfo -id $win 2>/dev/null | grep -q 'Absolute upper-left X: *-718'" \
  || fail "could not move the orb window: $(geometry_of)"
sleep 0.5
xdotool mousemove 37 311  # the orb's centre, 20 px from the left edge
wait_until 5 shape_is "793x423+0+0" || fail "the orb at the left edge did not expand (shape $(shape_of))"
[ "$(geometry_of)" = "793x423+0+100" ] || fail "panel shell at the left edge is $(geometry_of)"
log_has "placement=right" || fail "placement right not logged"
xdotool mousemove 1500 900
wait_until 5 shape_is "75x75+0+174" || fail "collapse at the left edge: shape $(shape_of)"
[ "$(geometry_of)" = "793x423+0+100" ] || fail "the window moved on collapse: $(geometry_of)"
pass "orb at the left edge: panel to its right, orb kept its place"

# The settings window: started once by the shell, brought forward the second time.
# Settings processes of this test: this executable, this test's runtime folder.
calventa_exe=$(readlink -f "$CALVENTA")
settings_pids() {
  local p
  for p in $(pgrep -f -- ' settings$' || true); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$calventa_exe" ] || continue
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$p"
  done
  return 0
}
"$CALVENTACTL" settings open || fail "calventactl settings open failed"
wait_until 30 has_visible_window CalventaSettingsWindow || fail "no settings window"
first=$(settings_pids)
[ "$(wc -w <<<"$first")" -eq 1 ] || fail "settings processes: '$first'"
"$CALVENTACTL" settings open || fail "second calventactl settings open failed"
sleep 2
[ "$(settings_pids)" = "$first" ] || fail "a second settings process stayed: '$(settings_pids)' (first $first)"
has_visible_window CalventaSettingsWindow || fail "the settings window went away"
pass "one settings process, brought forward by the second call"

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
status=0; wait "$shell_pid" || status=$?
[ "$status" -eq 0 ] || fail "shell exit status $status"
settings_gone() { [ -z "$(settings_pids)" ]; }
wait_until 15 settings_gone || fail "the settings process outlived the shell"
pass "calventactl quit ended the shell and the settings process"
