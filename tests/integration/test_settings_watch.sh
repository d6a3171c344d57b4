#!/usr/bin/env bash
# The running shell follows settings.json as other processes change it: a
# hand edit in place, a file renamed into place, the folder removed and the
# file written again. At rest the shell's settings-watch thread sleeps: it
# wakes for changes of the file, never on a period. Prints its wake-ups.
source "$(dirname "$0")/lib.sh"
start_xvfb
CONF=$XDG_CONFIG_HOME/Calventa

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
log_has "settings watcher: .*polling" && fail "the settings watcher fell back to polling"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
shape_is_not() { local s; s=$(shape_of); [ -n "$s" ] && [ "$s" != "$1" ]; }
ORB="75x75+718+174"  # the orb at 100 %
wait_until 10 shape_is "$ORB" || fail "orb shape is '$(shape_of)', want $ORB"

watch_tid=$(thread_named "$shell_pid" settings-watch) || fail "no settings-watch thread in the shell"
switches() { thread_wakes "$shell_pid" "$watch_tid"; }
at_rest() {  # at_rest SECONDS LABEL
  local s0; s0=$(switches)
  sleep "$1"
  REST_WAKES=$(( $(switches) - s0 ))
  echo "figure: $2: settings-watch thread woke $REST_WAKES times in $1 s"
}

at_rest 4 "at rest after start"
# Polling every 900 ms would wake it about 4 times.
[ "$REST_WAKES" -le 1 ] || fail "the settings watcher woke $REST_WAKES times at rest"
pass "at rest the settings watcher sleeps"

# A hand edit: the file written in place.
printf '%s' '{"uiSizePercent": 150}' >"$CONF/settings.json"
wait_until 5 shape_is_not "$ORB" || fail "a hand edit of uiSizePercent did not reach the shell"
pass "a hand edit in place reached the shell (orb $(shape_of))"

# A temporary file renamed into place, as editors and the settings process save.
printf '%s' '{"uiSizePercent": 100}' >"$CONF/settings.json.tmp"
mv "$CONF/settings.json.tmp" "$CONF/settings.json"
wait_until 5 shape_is "$ORB" || fail "a file renamed into place did not reach the shell (orb $(shape_of))"
pass "a file renamed into place reached the shell"

# The whole folder removed: the shell makes it again and keeps following it.
rm -rf "$CONF"
wait_until 5 test -d "$CONF" || fail "the shell did not make its configuration folder again"
printf '%s' '{"uiSizePercent": 150}' >"$CONF/settings.json"
wait_until 5 shape_is_not "$ORB" || fail "a file written in the folder made again did not reach the shell"
pass "after the folder was removed, a new settings.json reached the shell"

at_rest 3 "at rest after the changes"
[ "$REST_WAKES" -le 1 ] || fail "the settings watcher woke $REST_WAKES times at rest after the changes"
log_has "settings watcher: .*polling" && fail "the settings watcher fell back to polling"
pass "still asleep at rest, still watching"

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
pass "quit"
