#!/usr/bin/env bash
# The real calventa under Xvfb: window and class, the page bridge both ways,
# one process per profile, the settings process beside the shell, quitting.
source "$(dirname "$0")/lib.sh"
start_xvfb

# Names that would break a state hand-built into a script, or read as markup.
printf 'x' >"$HOME/Desktop/\"); window.__pwned = 1; <img src=x onerror=alert(1)>.txt"
printf 'x' >"$HOME/Desktop/$(printf 'line\xe2\x80\xa8sep \xe6\xb1\x89\xe5\xad\x97')'.md"

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
xprop -id "$win" WM_CLASS | grep -q '"CalventaShellWindow"' || fail "WM_CLASS is not the profile's class"
pass "shell window with WM_CLASS CalventaShellWindow"

wait_until 20 log_has "page call GetState: ok" || fail "the page's GetState call did not return"
pass "page GetState through calventaHost"
wait_until 20 grep -qE "page event calventa:state delivered to [1-9][0-9]* listener" "$DEBUG_LOG" \
  || fail "no emitted state reached a page listener"
pass "emitted state reached the page"
if grep -q "page event .* failed" "$DEBUG_LOG"; then fail "a state did not reach the page intact"; fi
log_has "startup" && log_has "dom ready" || fail "life-cycle lines missing from the debug log"

# A second shell brings the first one's window back and exits at once.
# The start-up presentation must be over first, or it shows the window again.
wait_until 30 log_has 'page frame "orb" painted' || fail "the orb was never painted"
xdotool windowunmap "$win"
wait_until 10 sh -c "! xdotool search --onlyvisible --class '^CalventaShellWindow\$' | grep -q ." \
  || fail "could not hide the shell window"
start=$(date +%s%N)
"$CALVENTA" >"$WORK/second.out" 2>&1 || fail "second calventa exited with $?"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 "$shell_pid" || fail "the first shell ended"
wait_until 5 has_visible_window CalventaShellWindow || fail "the first shell's window was not brought back"
pass "second calventa exited 0 in ${elapsed} ms and brought the first forward"

# The settings process runs beside the shell, once.
spawn settings "$CALVENTA" settings
settings_pid=$LAST_PID
wait_until 30 has_visible_window CalventaSettingsWindow || fail "no settings window"
"$CALVENTA" " SETTINGS " >"$WORK/settings2.out" 2>&1 || fail "second settings process failed"
kill -0 "$settings_pid" || fail "the settings process ended"
kill -0 "$shell_pid" || fail "the shell ended"
pass "settings process beside the shell, one of each"

# Quit from the shell closes the settings process too.
"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$settings_pid" || fail "the settings process did not end on quit"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
shell_status=0; wait "$shell_pid" || shell_status=$?
[ "$shell_status" -eq 0 ] || fail "shell exit status $shell_status"
log_has "quit requested" && log_has "shutdown" || fail "quit did not go through the shut-down hook"
pass "quit closed the settings process and the shell"

# SIGTERM ends the shell through the same road.
spawn shell2 "$CALVENTA"
pid=$LAST_PID
wait_until 30 has_visible_window CalventaShellWindow || fail "shell did not come back"
wait_until 20 log_has "dom ready" || fail "no dom ready"
kill -TERM "$pid"
wait_until 15 process_gone "$pid" || fail "SIGTERM did not end the shell"
wait "$pid" && pass "SIGTERM ended the shell cleanly" || fail "SIGTERM exit status $?"

# A Wayland session's backend choice: the shell still draws through X11
# (XWayland), and without any X display it says what it needs.
GDK_BACKEND=wayland spawn shell3 "$CALVENTA"
pid=$LAST_PID
wait_until 30 has_visible_window CalventaShellWindow || fail "GDK_BACKEND=wayland: no window"
wait_until 20 log_has "GDK_BACKEND=wayland left aside" || fail "GDK_BACKEND=wayland: not in the log"
kill -TERM "$pid"
wait_until 15 process_gone "$pid" || fail "SIGTERM did not end the GDK_BACKEND=wayland shell"
pass "GDK_BACKEND=wayland draws through X11"
status=0
env -u DISPLAY GDK_BACKEND=wayland timeout 20 "$CALVENTA" >"$WORK/nodisplay.out" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "without a display: exit status $status"
grep -q "DISPLAY is not set" "$WORK/nodisplay.out" || fail "without a display: $(cat "$WORK/nodisplay.out")"
pass "without a display: says what it needs and exits $status"
