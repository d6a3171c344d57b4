#!/usr/bin/env bash
# Cinnamon's desktop: the real nemo-desktop over dconf on a private session
# bus. Nemo follows org.nemo.desktop desktop-layout ('false::false' hides the
# icons): gone while the shell runs, back after quit, and after kill -9 with
# the next start and quit; a user's own layout comes back as it was, a layout
# at its default is reset, not written. Judged by nemo's own icon view window
# and by the pixels of the icons. nemo-desktop refuses to run as root: as root
# everything here runs as the unprivileged user calventa-it (made by
# scripts/install-deps). CALVENTA_SHOTS=DIR keeps screenshots.
source "$(dirname "$0")/lib.sh"
command -v nemo-desktop >/dev/null || { echo "skip: nemo is not installed"; exit 0; }
gsettings list-keys org.nemo.desktop 2>/dev/null | grep -qx desktop-layout \
  || { echo "skip: org.nemo.desktop has no desktop-layout key"; exit 0; }
[ -e /usr/libexec/dconf-service ] || { echo "skip: dconf-service is not installed"; exit 0; }
USER_NAME=calventa-it
if [ "$(id -u)" -eq 0 ]; then
  id -u "$USER_NAME" >/dev/null 2>&1 \
    || { echo "skip: nemo-desktop does not run as root and the user $USER_NAME is missing (scripts/install-deps adds it)"; exit 0; }
  uid=$(id -u "$USER_NAME") gid=$(id -g "$USER_NAME")
  # setpriv executes the command itself: a spawned process's pid is its own.
  AS_USER=(setpriv --reuid="$uid" --regid="$gid" --init-groups --)
  chown -R "$uid:$gid" "$WORK"
else
  AS_USER=()
fi
as_user() { "${AS_USER[@]}" "$@"; }
[ -x "$CALVENTA" ] && as_user test -x "$CALVENTA" || { echo "skip: $USER_NAME cannot run $CALVENTA"; exit 0; }
shots=${CALVENTA_SHOTS:-}

start_xvfb
printf 'notes\n' >"$HOME/Desktop/notes.txt"
[ "$(id -u)" -eq 0 ] && chown -R "$uid:$gid" "$HOME"
spawn dbus "${AS_USER[@]}" dbus-daemon --session --nofork --print-address=1
wait_until 5 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out")
export GSETTINGS_BACKEND=dconf XDG_CURRENT_DESKTOP=X-Cinnamon
spawn nemo "${AS_USER[@]}" nemo-desktop

PY=/usr/bin/python3
layout() { as_user gsettings get org.nemo.desktop desktop-layout 2>/dev/null; }
layout_is() { [ "$(layout)" = "$1" ]; }
# Whether the user has a value of their own (not the schema's default).
user_set() {
  as_user "$PY" -c 'from gi.repository import Gio
print("yes" if Gio.Settings.new("org.nemo.desktop").get_user_value("desktop-layout") is not None else "no")' 2>/dev/null
}
# Nemo's icon view is a window titled "Desktop"; without icons it has none.
icon_view() { xwininfo -root -tree 2>/dev/null | grep -q '"Desktop": ("nemo-desktop" "Nemo-desktop")'; }
# Anything drawn where the icons go (the screen is black without them).
icons_drawn() {
  import -window root "$WORK/shot.png" 2>/dev/null || return 1
  [ "$(convert "$WORK/shot.png" -crop 240x240+0+0 +repage -format '%[fx:maxima]' info: 2>/dev/null)" != 0 ]
}
keep_shot() { if [ -n "$shots" ]; then mkdir -p "$shots"; cp "$WORK/shot.png" "$shots/nemo-$1.png"; fi; }
shown() { icon_view && icons_drawn; }
hidden() { ! icon_view && ! icons_drawn; }
MARKER=$XDG_STATE_HOME/Calventa/desktop-icons.json
marker_pid() { "$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["pid"])' "$MARKER" 2>/dev/null; }
marked_by() { [ "$(marker_pid)" = "$1" ]; }
ctl() { as_user "$CALVENTACTL" "$@"; }
start_shell() {
  spawn shell "${AS_USER[@]}" "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 30 marked_by "$shell_pid" || fail "no marker of the shell $shell_pid; layout $(layout)"
  wait_until 10 layout_is "'false::false'" || fail "layout $(layout) while the shell runs"
  wait_until 10 hidden || { keep_shot "$1-not-hidden"; fail "$1: nemo still shows its icons while the shell runs"; }
  keep_shot "$1-running"
  ctl state | grep -q '"desktopIconsHidden": true' || fail "$1: state does not say hidden"
}
quit_shell() {
  ctl quit >/dev/null || fail "calventactl quit failed"
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end on quit"
}

wait_until 20 shown || { keep_shot startup; fail "nemo-desktop shows no icons at the start"; }
keep_shot before
pass "nemo-desktop draws its icons"

# A layout of the user's own: hidden, then exactly it again.
as_user gsettings set org.nemo.desktop desktop-layout "'true::true'"
wait_until 10 shown || fail "nemo lost its icons on 'true::true'"
start_shell own
quit_shell
layout_is "'true::true'" || fail "after quit the layout is $(layout), want 'true::true'"
wait_until 10 shown || { keep_shot own-after-quit; fail "icons not back after quit"; }
keep_shot own-after-quit
pass "own layout 'true::true': hidden while running, back after quit"

# The default layout: reset afterwards, not written.
as_user gsettings reset org.nemo.desktop desktop-layout
wait_until 10 shown || fail "nemo lost its icons on the default layout"
start_shell default
kill -9 "$shell_pid"
wait_until 20 process_gone "$shell_pid" || fail "the shell outlived kill -9"
hidden || fail "icons back right after kill -9"
keep_shot default-killed
start_shell default-restarted
quit_shell
[ "$(user_set)" = no ] || fail "the default layout was written back as $(layout), not reset"
wait_until 10 shown || { keep_shot default-after-restart; fail "icons not back after kill -9, a start and quit"; }
keep_shot default-after-restart
pass "default layout: back after kill -9, a start and quit, and left at its default"
