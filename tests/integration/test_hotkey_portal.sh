#!/usr/bin/env bash
# The global hotkey on a Wayland session (WAYLAND_DISPLAY set; the shell
# draws through X, here Xvfb): bound through the desktop portal's
# GlobalShortcuts when the session bus offers it, and its activation presents
# the panel; a change of binding replaces the portal session; without the
# portal the X grab stays and the state says it reaches only our windows; on
# an X session the portal is left alone.
source "$(dirname "$0")/lib.sh"
start_xvfb
here=$(cd "$(dirname "$0")" && pwd)

spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 20 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out")
PORTAL_LOG=$WORK/portal.log
: >"$PORTAL_LOG"
spawn portal /usr/bin/python3 "$here/fake_portal.py" "$PORTAL_LOG"
portal_pid=$LAST_PID
wait_until 10 grep -q ready "$PORTAL_LOG" || fail "the fake portal did not start"

state_field() {  # FIELD: the running shell's value, or "missing"
  "$CALVENTACTL" state | /usr/bin/python3 -c "import json,sys; print(json.load(sys.stdin).get('$1', 'missing'))"
}
shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
ORB="75x75+718+174" PANEL="793x423+0+0"
activate() { gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
  --method org.calventa.TestPortal.Activate "$1" "$2" >/dev/null; }
presses() { grep -c "global hotkey pressed" "$DEBUG_LOG" || true; }
start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
  wait_until 20 log_has "dom ready" || fail "the page did not report ready"
}
stop_shell() {
  "$CALVENTACTL" quit || fail "calventactl quit failed"
  wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
}

# --- A Wayland session with portal shortcuts ---
export WAYLAND_DISPLAY=wayland-calventa-test
start_shell
wait_until 10 grep -q "^bind .* toggle-panel CTRL+ALT+space$" "$PORTAL_LOG" \
  || fail "no portal binding of Ctrl+Alt+Space: $(cat "$PORTAL_LOG")"
session=$(awk '$1 == "session" {s = $2} END {print s}' "$PORTAL_LOG")
grep -q "^bind $session " "$PORTAL_LOG" || fail "the binding is not in the session the shell opened"
[ "$(state_field globalHotkeyOwnWindowsOnly)" = missing ] || fail "the state says the portal's hotkey is limited"
pass "the hotkey is bound through the portal"

wait_until 10 shape_is "$ORB" || fail "orb shape is '$(shape_of)'"
xdotool mousemove 1500 540  # beside the orb, so an open panel stays open
before=$(presses)
activate "$session" toggle-panel
wait_until 5 shape_is "$PANEL" || fail "the portal's activation did not open the panel (shape $(shape_of))"
[ "$(presses)" -eq $((before + 1)) ] || fail "$(( $(presses) - before )) presses for one activation"
"$CALVENTACTL" collapse
wait_until 5 shape_is "$ORB" || fail "no collapse"
pass "an activation presents the panel"

# Activations of another session or another shortcut are not ours.
before=$(presses)
activate "${session%/*}/other" toggle-panel
activate "$session" something-else
sleep 0.5
[ "$(presses)" -eq "$before" ] || fail "a foreign activation reached the shell"
shape_is "$ORB" || fail "a foreign activation changed the window"
pass "foreign activations are ignored"

# A new binding opens a new session and closes the old one.
/usr/bin/python3 - "$XDG_CONFIG_HOME/Calventa/settings.json" <<'PY'
import json, os, sys
path = sys.argv[1]
try:
    with open(path) as f: s = json.load(f)
except FileNotFoundError:
    s = {}
s["globalHotkey"] = "Ctrl+Shift+K"
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path + ".tmp", "w") as f: json.dump(s, f)
os.replace(path + ".tmp", path)
PY
wait_until 10 grep -q "^bind .* toggle-panel CTRL+SHIFT+k$" "$PORTAL_LOG" || fail "no binding of the new combination: $(cat "$PORTAL_LOG")"
wait_until 5 grep -q "^close $session$" "$PORTAL_LOG" || fail "the old portal session was not closed"
new_session=$(awk '$1 == "session" {s = $2} END {print s}' "$PORTAL_LOG")
activate "$session" toggle-panel
sleep 0.3
shape_is "$ORB" || fail "the closed session's activation still reached the shell"
activate "$new_session" toggle-panel
wait_until 5 shape_is "$PANEL" || fail "the new session's activation did not open the panel"
"$CALVENTACTL" collapse
pass "a new binding replaces the portal session"

stop_shell
wait_until 5 grep -q "^close $new_session$" "$PORTAL_LOG" || fail "quitting left the portal session open"
pass "quitting closes the portal session"

# --- A Wayland session without portal shortcuts: the X grab, with the note ---
kill "$portal_pid"; wait "$portal_pid" 2>/dev/null || true
start_shell
wait_until 10 log_has "global hotkey: registered" || fail "no X grab without the portal"
[ "$(state_field globalHotkeyOwnWindowsOnly)" = True ] || fail "the state does not say the hotkey is limited"
pass "without the portal the state says the hotkey reaches only our windows"
stop_shell

# --- An X session: the portal is not used even when offered ---
: >"$PORTAL_LOG"
spawn portal2 /usr/bin/python3 "$here/fake_portal.py" "$PORTAL_LOG"
wait_until 10 grep -q ready "$PORTAL_LOG" || fail "the fake portal did not start again"
unset WAYLAND_DISPLAY
start_shell
wait_until 10 log_has "global hotkey: registered" || fail "no X grab on an X session"
! grep -q "^session" "$PORTAL_LOG" || fail "an X session opened a portal session"
[ "$(state_field globalHotkeyOwnWindowsOnly)" = missing ] || fail "an X session's hotkey is called limited"
pass "an X session keeps the X grab"
stop_shell
