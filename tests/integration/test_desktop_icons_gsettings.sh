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
start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 20 hidden_by "$shell_pid" || fail "key is $(key) while the shell runs, want false"
}

gsettings set org.gnome.desktop.background show-desktop-icons true
start_shell
"$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
wait_until 20 process_gone "$shell_pid" || fail "the shell did not end"
key_is true || fail "after quit the key is $(key)"
pass "hidden while running, back after quit"

start_shell
kill -9 "$shell_pid"
wait_until 10 process_gone "$shell_pid"
key_is false || fail "the key is $(key) right after kill -9"
start_shell
kill -TERM "$shell_pid"
wait_until 20 process_gone "$shell_pid" || fail "the shell did not end on SIGTERM"
key_is true || fail "after kill -9, a start and SIGTERM the key is $(key)"
[ ! -e "$MARKER" ] || fail "the marker outlived a normal end"
pass "back after kill -9 and the next start"
