#!/usr/bin/env bash
# LXDE's desktop: the real pcmanfm, run as the session runs it (pcmanfm
# --desktop --profile LXDE, a process that only draws the desktop). Hiding the
# icons ends that process; quitting the shell starts it again, detached and
# with the same profile, and so does the next start after kill -9 followed by
# quit. Judged by pcmanfm's desktop window and by the pixels of the icons.
# CALVENTA_SHOTS=DIR keeps screenshots.
source "$(dirname "$0")/lib.sh"
command -v pcmanfm >/dev/null || { echo "skip: pcmanfm is not installed"; exit 0; }
shots=${CALVENTA_SHOTS:-}
start_xvfb
printf 'notes\n' >"$HOME/Desktop/notes.txt"
spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 5 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out") XDG_CURRENT_DESKTOP=LXDE

# pcmanfm processes on this test's display, whoever started them.
desktop_pids() {
  local p
  for p in $(pgrep -x pcmanfm 2>/dev/null); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$p"
  done
  return 0
}
# Those started by the shell are not the test's children: end them by pid.
trap 'st=$?; set +e; for p in $(desktop_pids); do kill "$p" 2>/dev/null || true; done; (exit $st); _cleanup' EXIT
# pcmanfm's desktop: a screen-sized window of its own.
desktop_window() { xwininfo -root -tree 2>/dev/null | grep -q '("pcmanfm" "Pcmanfm")  1920x1080+0+0'; }
icons_drawn() {
  import -window root "$WORK/shot.png" 2>/dev/null || return 1
  [ "$(convert "$WORK/shot.png" -crop 240x240+0+0 +repage -format '%[fx:maxima]' info: 2>/dev/null)" != 0 ]
}
keep_shot() { if [ -n "$shots" ]; then mkdir -p "$shots"; cp "$WORK/shot.png" "$shots/pcmanfm-$1.png"; fi; }
shown() { desktop_window && icons_drawn; }
hidden() { ! desktop_window && ! icons_drawn; }
MARKER=$XDG_STATE_HOME/Calventa/desktop-icons.json
marker_pid() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$MARKER" 2>/dev/null; }
marked_by() { [ "$(marker_pid)" = "$1" ]; }
state_says_hidden() { grep -q '"desktopIconsHidden": true' <<<"$("$CALVENTACTL" state)"; }
start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 30 marked_by "$shell_pid" || fail "$1: no marker of the shell $shell_pid"
  wait_until 10 hidden || { keep_shot "$1-not-hidden"; fail "$1: the desktop still shows while the shell runs"; }
  keep_shot "$1-running"
  wait_until 10 state_says_hidden || fail "$1: state does not say hidden: $("$CALVENTACTL" state 2>&1 | grep -i desktopIcons)"
}
quit_shell() {
  "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end on quit"
}
# Started again as the session ran it: the profile kept, in a session of its own.
started_like_the_session() {
  local p
  p=$(desktop_pids | head -n1)
  [ -n "$p" ] || return 1
  tr '\0' ' ' <"/proc/$p/cmdline" | grep -q -- '--desktop --profile=LXDE' || return 1
  [ "$(ps -o sid= -p "$p" | tr -d ' ')" = "$p" ]
}

spawn pcmanfm pcmanfm --desktop --profile LXDE
wait_until 20 shown || { keep_shot startup; fail "pcmanfm draws no desktop"; }
keep_shot before
pass "pcmanfm --desktop --profile LXDE draws its icons"

start_shell first
[ -z "$(desktop_pids)" ] || fail "pcmanfm still runs while its desktop is off"
quit_shell
wait_until 20 shown || { keep_shot after-quit; fail "the desktop did not come back after quit"; }
keep_shot after-quit
started_like_the_session || fail "pcmanfm restarted as '$(tr '\0' ' ' </proc/"$(desktop_pids | head -n1)"/cmdline 2>/dev/null)'"
pass "hidden while running; after quit pcmanfm runs again with its profile, detached"

start_shell killed
kill -9 "$shell_pid"
wait_until 20 process_gone "$shell_pid" || fail "the shell outlived kill -9"
hidden || fail "the desktop came back right after kill -9"
start_shell restarted
[ -z "$(desktop_pids)" ] || fail "the next start showed the desktop before hiding it again"
quit_shell
wait_until 20 shown || { keep_shot after-restart; fail "the desktop did not come back after kill -9, a start and quit"; }
keep_shot after-restart
started_like_the_session || fail "pcmanfm not restarted with its profile after recovery"
pass "back after kill -9, the next start and quit"
