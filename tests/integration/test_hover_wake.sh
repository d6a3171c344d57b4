#!/usr/bin/env bash
# The hover monitor under Xvfb woken by XInput2 pointer notices: resting on
# the orb expands the panel after the dwell, leaving it collapses it, and
# with the pointer still the monitor's thread does not run at all. Prints the
# shell process's CPU over a few still seconds.
source "$(dirname "$0")/lib.sh"
start_xvfb
xsetroot -solid '#204060'
# The sidebar's requests go to a closed local port, never out.
export https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9 no_proxy=

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
wait_until 10 log_has "pointer motion: XInput 2\.[0-9]* raw motion on the root window" \
  || fail "the hover monitor is not woken by XInput2 (see the log)"
log_has "hover monitor: .*polling" && fail "the hover monitor fell back to polling"
pass "pointer notices from XInput2 raw motion"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
ORB_ELLIPSE="75x75+718+174"
PANEL="793x423+0+0"
wait_until 10 shape_is "$ORB_ELLIPSE" || fail "orb shape is '$(shape_of)', want $ORB_ELLIPSE"

# The monitor's own thread, by the name it gives itself.
hover_tid=$(thread_named "$shell_pid" hover-monitor) || fail "no hover-monitor thread in the shell"
switches() { thread_wakes "$shell_pid" "$hover_tid"; }
cpu_ticks() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$shell_pid/stat"; }

# quiet_after_move: a busy machine may hand the last pointer move to the
# monitor a second or more late (the panel's first frames come first), so
# the still time starts once its thread has not woken for half a second;
# a monitor that never rests still fails below, after 10 s of waiting.
quiet_after_move() {
  local a b
  a=$(switches)
  for _ in $(seq 20); do
    sleep 0.5
    b=$(switches)
    [ "$a" = "$b" ] && return 0
    a=$b
  done
}

# still_for SECONDS LABEL: the monitor's wake-ups and the shell's CPU meanwhile.
still_for() {
  local s0 c0 t0 s1 c1 t1
  quiet_after_move
  s0=$(switches); c0=$(cpu_ticks); t0=$EPOCHREALTIME
  sleep "$1"
  s1=$(switches); c1=$(cpu_ticks); t1=$EPOCHREALTIME
  STILL_WAKES=$((s1 - s0))
  echo "figure: $2: hover thread woke $STILL_WAKES times; shell process CPU" \
    "$(awk -v d=$((c1 - c0)) -v t="$(getconf CLK_TCK)" -v a="$t0" -v b="$t1" \
        'BEGIN { printf "%.2f %% of a core", d / t / (b - a) * 100 }') over $1 s"
}

xdotool mousemove 200 200
sleep 1
still_for 4 "orb mode, pointer still"
# A blind 120 ms ticker would wake about 33 times in 4 s.
[ "$STILL_WAKES" -le 2 ] || fail "the hover monitor ticked $STILL_WAKES times with the pointer still"
pass "orb at rest: the hover monitor sleeps"

# Onto the orb while another client grabs the pointer, as a window manager
# does during a move: the shell's window sees no motion and no crossing,
# only the root's raw motion can wake the monitor.
xtest_move() { python3 "$(dirname "$0")/xtest_move.py" "$@"; }
xdotool mousemove 1848 539  # the ring around the orb
sleep 1
shape_is "$ORB_ELLIPSE" || fail "the ring around the orb expanded the panel"
spawn grab python3 "$(dirname "$0")/xtest_move.py" --grab-until "$WORK/release" 1856 539 1864 539 1872 539 1878 539
grab_pid=$LAST_PID
wait_until 5 shape_is "$PANEL" || fail "moved onto the orb under a grab, the panel did not expand (shape $(shape_of))"
touch "$WORK/release"
wait_until 10 process_gone "$grab_pid" || fail "the grabbing helper did not end"
wait "$grab_pid" || fail "the grabbing helper failed: $(cat "$WORK/grab.out")"
pass "moved onto the orb under another client's grab (raw motion only): expanded after the dwell"

xdotool mousemove 1500 540  # still on the panel
sleep 1
still_for 3 "panel mode, pointer still on the panel"
[ "$STILL_WAKES" -le 2 ] || fail "the hover monitor ticked $STILL_WAKES times with the pointer still on the panel"
shape_is "$PANEL" || fail "the panel closed with the pointer on it"
pass "panel at rest: the hover monitor sleeps"

xdotool mousemove 200 200  # a warp: no raw motion, but it leaves the window
wait_until 5 shape_is "$ORB_ELLIPSE" || fail "leaving the panel did not collapse it (shape $(shape_of))"
pass "pointer warped off the panel: collapsed"

# Opened by other means with the pointer elsewhere: the transition wakes the
# monitor, which folds the panel once the pause after expanding is over.
"$CALVENTACTL" expand || fail "calventactl expand failed"
wait_until 5 shape_is "$PANEL" || fail "calventactl expand did not expand"
wait_until 5 shape_is "$ORB_ELLIPSE" || fail "the panel opened by calventactl stayed open with the pointer off it"
pass "calventactl expand with the pointer off the panel: expanded, then collapsed"

sleep 1
still_for 3 "orb mode again, pointer still"
[ "$STILL_WAKES" -le 2 ] || fail "the hover monitor ticked $STILL_WAKES times after the collapse"
pass "asleep again after the transitions"

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit (the pointer thread must end too)"
status=0; wait "$shell_pid" || status=$?
[ "$status" -eq 0 ] || fail "shell exit status $status"
pass "quit ends the shell with its pointer thread"
