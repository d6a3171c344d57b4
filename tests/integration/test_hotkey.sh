#!/usr/bin/env bash
# The global hotkey of the real shell under Xvfb: Ctrl+Alt+Space presents the
# panel while another window has the focus, with NumLock or CapsLock on too; a
# held key is one press; a combination another client holds is refused and the
# old one keeps working; after a change the old combination is free again.
source "$(dirname "$0")/lib.sh"
start_xvfb
here=$(cd "$(dirname "$0")" && pwd)

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
log_has "global hotkey: registered" || fail "the hotkey was not registered at start"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
ORB="75x75+718+174" PANEL="793x423+0+0"
wait_until 10 shape_is "$ORB" || fail "orb shape is '$(shape_of)'"
presses() { grep -c "global hotkey pressed" "$DEBUG_LOG" || true; }

# Another window takes the keyboard focus.
spawn other xmessage -geometry 300x100+100+100 "another application"
wait_until 10 sh -c 'xdotool search --name "^xmessage$" | grep -q .' || fail "no other window"
other=$(xdotool search --name "^xmessage$" | head -n1)
xdotool windowfocus "$other"
# The pointer rests on the shell beside the orb, so an open panel stays open.
xdotool mousemove 1500 540

expect_panel_from() {  # LABEL KEYS...
  local label=$1; shift
  local before; before=$(presses)
  xdotool windowfocus "$other"
  xdotool key "$@"
  wait_until 5 shape_is "$PANEL" || fail "$label: the panel did not open (shape $(shape_of))"
  [ "$(presses)" -eq $((before + 1)) ] || fail "$label: $(( $(presses) - before )) presses for one"
  "$CALVENTACTL" collapse || fail "calventactl collapse failed"
  wait_until 5 shape_is "$ORB" || fail "$label: no collapse"
  pass "$label presents the panel"
}

expect_panel_from "ctrl+alt+space" ctrl+alt+space
xdotool key Num_Lock
expect_panel_from "ctrl+alt+space with NumLock on" ctrl+alt+space
xdotool key Num_Lock Caps_Lock
expect_panel_from "ctrl+alt+space with CapsLock on" ctrl+alt+space
xdotool key Caps_Lock

# Held down for a while: one press.
before=$(presses)
xdotool windowfocus "$other"
xdotool keydown ctrl+alt+space
sleep 1.5
xdotool keyup ctrl+alt+space
sleep 0.3
[ "$(presses)" -eq $((before + 1)) ] || fail "a held key gave $(( $(presses) - before )) presses"
wait_until 5 shape_is "$PANEL" || fail "the held key did not open the panel"
"$CALVENTACTL" collapse
wait_until 5 shape_is "$ORB" || fail "no collapse after the held key"
pass "a held key is one press"

set_binding() {
  /usr/bin/python3 - "$XDG_CONFIG_HOME/Calventa/settings.json" "$1" <<'PY'
import json, os, sys
path, binding = sys.argv[1], sys.argv[2]
try:
    with open(path) as f: s = json.load(f)
except FileNotFoundError:
    s = {}
s["globalHotkey"] = binding
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path + ".tmp", "w") as f: json.dump(s, f)
os.replace(path + ".tmp", path)
PY
}

# Another client holds Ctrl+Alt+J.
spawn grabber /usr/bin/python3 "$here/x_grab_key.py" j control+mod1
wait_until 10 grep -q grabbed "$WORK/grabber.out" || fail "the other client could not grab Ctrl+Alt+J"
if out=$("$CALVENTACTL" hotkey --check ctrl+alt+j 2>&1); then fail "the probe accepted a held combination"; fi
grep -q "global hotkey is already in use by another application" <<<"$out" || fail "probe said: $out"
pass "the probe refuses a combination held elsewhere"
failures=$(grep -c "registration failed" "$DEBUG_LOG" || true)
set_binding "Ctrl+Alt+J"
wait_until 5 sh -c "[ \$(grep -c 'registration failed: global hotkey is already in use' '$DEBUG_LOG') -gt $failures ]" \
  || fail "the shell did not try the held combination"
expect_panel_from "the old binding, after a refused change," ctrl+alt+space

# A free combination replaces the old one, which is then free for others.
# The shell's registration is awaited in its log: a probe is a grab of its
# own, so probing in a loop could take the key just as the shell grabs it.
registered=$(grep -c "global hotkey: registered" "$DEBUG_LOG" || true)
set_binding "Ctrl+Alt+K"
wait_until 5 sh -c "[ \$(grep -c 'global hotkey: registered' '$DEBUG_LOG') -gt $registered ]" \
  || fail "the shell did not register Ctrl+Alt+K"
! "$CALVENTACTL" hotkey --check ctrl+alt+k >/dev/null 2>&1 || fail "the shell did not take Ctrl+Alt+K"
"$CALVENTACTL" hotkey --check ctrl+alt+space >/dev/null || fail "Ctrl+Alt+Space still held after the change"
pass "after the change the old combination is free"
expect_panel_from "ctrl+alt+k" ctrl+alt+k
before=$(presses)
xdotool key ctrl+alt+space
sleep 0.5
[ "$(presses)" -eq "$before" ] || fail "the old combination still reaches the shell"
pass "the old combination no longer reaches the shell"

# The keyboard mapping changes: K moves to another keycode, the grab follows.
old_k=$(xmodmap -pke | awk '$4 == "k" && !f {print $2; f = 1}')
xmodmap -e "keycode $old_k = NoSymbol" -e "keycode 250 = k K"
wait_until 5 sh -c "xmodmap -pke | grep -q '^keycode 250 = k K'" || fail "could not move K"
sleep 0.5
expect_panel_from "ctrl+alt+k on its new keycode" ctrl+alt+k

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
