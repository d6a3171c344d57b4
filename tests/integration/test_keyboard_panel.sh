#!/usr/bin/env bash
# The panel from the keyboard in the real shell under Xvfb: the hotkey with
# the pointer far from the orb opens the panel and it is still open 2 s
# later; Escape folds it. The hotkey again on the focused panel folds it, and
# so does the focus going to another window. Typing then reaches the page's
# search, which opens the best match with Enter.
source "$(dirname "$0")/lib.sh"
start_xvfb

mkdir -p "$HOME/Desktop" "$HOME/bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf 'q3' >"$HOME/Desktop/Quarterly report.txt"
# Opening a text file runs a recorder registered in the private home.
cat >"$HOME/bin/record-open" <<SH
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> "$HOME/opened.log"; done
SH
chmod +x "$HOME/bin/record-open"
cat >"$XDG_DATA_HOME/applications/recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$HOME/bin/record-open %f
MimeType=text/plain;
DESKTOP
printf '[Default Applications]\ntext/plain=recorder.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
wait_until 10 log_has "global hotkey: registered" || fail "the hotkey was not registered"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
ORB="75x75+718+174" PANEL="793x423+0+0"
wait_until 10 shape_is "$ORB" || fail "orb shape is '$(shape_of)'"

spawn other xmessage -geometry 300x100+1500+900 "another application"
wait_until 10 sh -c 'xdotool search --name "^xmessage$" | grep -q .' || fail "no other window"
other=$(xdotool search --name "^xmessage$" | head -n1)

# The pointer rests in the far corner, nowhere near the orb or the panel.
xdotool mousemove 1910 1070
open_by_hotkey() {  # LABEL
  xdotool windowfocus "$other"
  xdotool key ctrl+alt+space
  wait_until 5 shape_is "$PANEL" || fail "$1: the hotkey did not open the panel (shape $(shape_of))"
}

open_by_hotkey "first press"
sleep 2
shape_is "$PANEL" || fail "the panel folded back with the pointer away (shape $(shape_of))"
pass "the hotkey's panel is still open 2 s later with the pointer far away"

# The page has the keyboard: Escape with nothing typed folds the panel.
xdotool key Escape
wait_until 5 shape_is "$ORB" || fail "Escape did not fold the panel (shape $(shape_of))"
pass "Escape folds the panel"

open_by_hotkey "second press"
sleep 0.6
xdotool key ctrl+alt+space
wait_until 5 shape_is "$ORB" || fail "the hotkey again did not fold the focused panel (shape $(shape_of))"
pass "the hotkey again folds the focused panel"

open_by_hotkey "third press"
sleep 0.6
xdotool windowfocus "$other"
wait_until 5 shape_is "$ORB" || fail "the panel stayed after the focus went elsewhere (shape $(shape_of))"
pass "the focus going to another window folds the panel"

# Typing with nothing clicked: the search opens and Enter opens the match.
open_by_hotkey "fourth press"
sleep 0.6
xdotool type --delay 150 "qrep"
# Each key reaches the search: the page logs one line per keystroke (late on
# a machine this busy, never lost).
wait_until 15 sh -c "[ \$(grep -ac 'calventa search keystroke:' '$WORK/shell.out') -ge 4 ]" \
  || { grep -a 'calventa search keystroke:' "$WORK/shell.out" >&2; fail "not every typed key reached the search"; }
xdotool key Return
wait_until 10 grep -qF "$HOME/Desktop/Quarterly report.txt" "$HOME/opened.log" \
  || fail "Enter did not open the typed match"
pass "typing into the hotkey's panel and Enter open the best match"

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
