#!/usr/bin/env bash
# GNOME's desktop-icons extension, switched through the shell's extension
# interface (a stand-in on a private session bus, gnome_shell_extensions.py,
# that rewrites org.gnome.shell's lists as the shell does) over dconf: off
# while the shell runs; afterwards on again, enabled-extensions exactly as the
# user had it (same order) and disabled-extensions back at its default, after
# quit and after kill -9 with the next start and quit.
source "$(dirname "$0")/lib.sh"
PY=/usr/bin/python3
"$PY" -c 'from gi.repository import Gio' 2>/dev/null || { echo "skip: no GIO introspection for python3"; exit 0; }
[ -e /usr/libexec/dconf-service ] || { echo "skip: dconf-service is not installed"; exit 0; }
start_xvfb
mkdir -p "$WORK/schemas"
cat >"$WORK/schemas/org.gnome.shell.gschema.xml" <<'EOF'
<schemalist>
  <schema id="org.gnome.shell" path="/org/gnome/shell/">
    <key name="enabled-extensions" type="as"><default>[]</default></key>
    <key name="disabled-extensions" type="as"><default>[]</default></key>
  </schema>
</schemalist>
EOF
glib-compile-schemas "$WORK/schemas" || fail "cannot compile the test schema"
export GSETTINGS_SCHEMA_DIR=$WORK/schemas GSETTINGS_BACKEND=dconf XDG_CURRENT_DESKTOP=GNOME
spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 5 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out")

UUID=ding@rastersoft.com
OWN="['zeta@example.org', '$UUID', 'alpha@example.org']"
gsettings set org.gnome.shell enabled-extensions "$OWN"
spawn shell_ext "$PY" "$(dirname "$0")/gnome_shell_extensions.py" "$UUID"
wait_until 10 grep -q ready "$WORK/shell_ext.out" || fail "the extension interface did not start"

lists() { echo "enabled $(gsettings get org.gnome.shell enabled-extensions), disabled $(gsettings get org.gnome.shell disabled-extensions)"; }
ext_active() { gsettings get org.gnome.shell enabled-extensions | grep -q "'$UUID'"; }
# disabled-extensions has no value of the user's own: it is at its default.
disabled_at_default() {
  "$PY" -c 'from gi.repository import Gio
import sys; sys.exit(Gio.Settings.new("org.gnome.shell").get_user_value("disabled-extensions") is not None)'
}
as_before() {
  [ "$(gsettings get org.gnome.shell enabled-extensions)" = "$OWN" ] && disabled_at_default
}
MARKER=$XDG_STATE_HOME/Calventa/desktop-icons.json
marker_pid() { "$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$MARKER" 2>/dev/null; }
marked_by() { [ "$(marker_pid)" = "$1" ] && ! ext_active; }
start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 30 marked_by "$shell_pid" || fail "the extension is still on while the shell $shell_pid runs: $(lists)"
}
quit_shell() {
  "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end on quit"
}

start_shell
quit_shell
as_before || fail "after quit: $(lists), want enabled $OWN and disabled at its default"
pass "extension off while running; after quit both lists as the user had them"

start_shell
kill -9 "$shell_pid"
wait_until 20 process_gone "$shell_pid" || fail "the shell outlived kill -9"
ext_active && fail "the extension came back right after kill -9"
start_shell
quit_shell
as_before || fail "after kill -9, a start and quit: $(lists)"
pass "back as it was after kill -9, the next start and quit"
