#!/usr/bin/env bash
# A desktop whose icons follow a GSettings key (here GNOME's old file-manager
# desktop, org.gnome.desktop.background show-desktop-icons; MATE and Cinnamon
# work alike): hidden while the shell runs, back after quit and after kill -9
# with the next start. The keyfile backend lets the test read what was written.
source "$(dirname "$0")/lib.sh"
if ! gsettings list-keys org.gnome.desktop.background 2>/dev/null | grep -qx show-desktop-icons; then
  echo "skip: the schema has no show-desktop-icons key"; exit 0
fi
start_xvfb
export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME
key() { gsettings get org.gnome.desktop.background show-desktop-icons; }
key_is() { [ "$(key)" = "$1" ]; }
MARKER=$XDG_STATE_HOME/Calventa/desktop-icons.json
marker_pid() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$MARKER" 2>/dev/null; }
hidden_by() { [ "$(marker_pid)" = "$1" ] && key_is false; }
# What a failure needs to be understood: the marker and the stored keys.
state() {
  echo "marker: $(cat "$MARKER" 2>/dev/null || echo none)"
  echo "keyfile: $(tr '\n' ' ' <"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" 2>/dev/null || echo none)"
}
start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 60 hidden_by "$shell_pid" || fail "key is $(key) while the shell $shell_pid runs, want false; $(state)"
}

gsettings set org.gnome.desktop.background show-desktop-icons true
start_shell
"$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
wait_until 60 process_gone "$shell_pid" || fail "the shell did not end after quit"
key_is true || fail "after quit the key is $(key); $(state)"
pass "hidden while running, back after quit"

start_shell
kill -9 "$shell_pid"
wait_until 30 process_gone "$shell_pid" || fail "the shell outlived kill -9"
key_is false || fail "the key is $(key) right after kill -9; $(state)"
start_shell
kill -TERM "$shell_pid"
wait_until 60 process_gone "$shell_pid" || fail "the shell did not end on SIGTERM"
key_is true || fail "after kill -9, a start and SIGTERM the key is $(key); $(state)"
[ ! -e "$MARKER" ] || fail "the marker outlived a normal end; $(state)"
pass "back after kill -9 and the next start"
