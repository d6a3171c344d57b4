#!/usr/bin/env bash
# The launcher in the real shell: organize groups real desktop entries by
# their categories, the folders survive a restart, and the page's local copy
# (its localStorage in the web view's data folder) survives one too.
# CALVENTA_LAUNCHER_SHOTS=DIR keeps screenshots of the launcher and a folder.
source "$(dirname "$0")/lib.sh"
start_xvfb

# Only these entries: no system menu of the machine running the test.
apps=$XDG_DATA_HOME/applications
export XDG_DATA_DIRS=$WORK/system-data
mkdir -p "$apps" "$XDG_DATA_DIRS/applications"
entry() {  # entry FILE NAME CATEGORIES [EXTRA]
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%U\nCategories=%s\n%s\n' "$2" "$3" "${4:-}" >"$apps/$1"
}
entry web-browser.desktop "Web Browser" "Network;WebBrowser;"
entry files.desktop "Files" "GNOME;GTK;Utility;Core;FileManager;"
entry painter.desktop "Painter" "Graphics;2DGraphics;RasterGraphics;"
entry player.desktop "Tunes" "GNOME;GTK;AudioVideo;Audio;Player;"
entry mail.desktop "Mail" "Network;Email;"
entry term.desktop "Console" "System;TerminalEmulator;"
entry mystery.desktop "Mystery" "X-Nothing;"
entry keyworded.desktop "Notes" "X-Nothing;" "Keywords=obsidian;"

cfg=$XDG_CONFIG_HOME/Calventa
shots=${CALVENTA_LAUNCHER_SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
# A loaded machine paints late: screenshots wait for it.
shot() {
  [ -n "$shots" ] || return 0
  sleep 3
  import -window root "$shots/$1.png" && echo "screenshot: $shots/$1.png"
}

# The window may be unmapped for a moment while it changes mode.
find_window() {
  WIN=$(await_window 10 CalventaShellWindow) || fail "no visible shell window"
}

geometry() {
  find_window
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  [ -n "${WIDTH:-}" ] || fail "no geometry of window $WIN"
}

start_shell() {
  spawn "shell$1" "$CALVENTA"
  SHELL_PID=$LAST_PID
  wait_until 30 has_visible_window CalventaShellWindow || fail "no shell window"
  wait_until 20 log_has "page call GetState: ok" || fail "the page did not start"
  find_window
}

stop_shell() {
  "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  wait_until 15 process_gone "$SHELL_PID" || fail "the shell did not quit"
  : >"$DEBUG_LOG"
}

expand_panel() {
  geometry
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  "$CALVENTACTL" expand >/dev/null || fail "calventactl expand failed"
  for _ in $(seq 50); do
    geometry
    xwininfo -id "$WIN" -shape 2>/dev/null | grep -q "shape extents: *${WIDTH}x${HEIGHT}+0+0" && break
    sleep 0.1
  done
  sleep 1.5
}

# click_design X Y: a point of the 1584 x 920 panel canvas, the frame against
# the window's left edge (the orb starts at the screen's right).
click_design() {
  geometry
  local pos
  pos=$(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$1" -v y="$2" -v X="$X" -v Y="$Y" 'BEGIN {
    s = w / 1718; if (h / 920 < s) s = h / 920;
    printf "%d %d", X + x * s, Y + (h - 920 * s) / 2 + y * s }')
  # shellcheck disable=SC2086
  xdotool mousemove $pos click 1
}

# folders_check JS: runs JS on the stored folders (as f); prints its result.
folders_check() {
  "$CALVENTACTL" folders | node -e "let s='';process.stdin.on('data',(d)=>{s+=d}).on('end',()=>{const f=JSON.parse(s);console.log($1)})"
}
folder_names() { folders_check "f.map((x) => x.name).sort().join(',') + ','"; }

start_shell 1
expand_panel
shot launcher-before
# The organize button, then its summary's confirm button (focused once the
# dialog is drawn). A loaded machine may take a while: try again, closing
# whatever dialog a late click left open.
for _ in 1 2 3; do
  click_design 772 62
  sleep 3
  xdotool key Return
  wait_until 10 test -s "$cfg/app_folders.json" && break
  xdotool key Escape
done
test -s "$cfg/app_folders.json" || fail "organize saved no folders"
sleep 3
xdotool key Return             # the done alert
want="Browsers,Design & Create,Music,Office,System,"
got=$(folder_names)
[ "$got" = "$want" ] || fail "organize made folders '$got', wanted '$want'"
[ "$(folders_check "f.find((x) => x.name === 'System').itemPaths.map((p) => p.split('/').pop()).sort().join(' ')")" = "files.desktop term.desktop" ] \
  || fail "System did not get Files and Console"
[ "$(folders_check "f.flatMap((x) => x.itemPaths || []).filter((p) => p.endsWith('mystery.desktop')).length")" = 0 ] \
  || fail "an unmatched entry went into a folder"
pass "organize grouped the entries by their categories: $got"
sleep 0.5
shot launcher-folders
click_design 511 175           # the first folder tile: Browsers
shot folder-dialog
stop_shell

# A restart keeps the folders.
start_shell 2
expand_panel
[ "$(folder_names)" = "$want" ] || fail "the folders changed over a restart: $(folder_names)"
shot launcher-after-restart
pass "the folders survive a restart"
stop_shell

# The page's own copy survives too: without the file, the page restores it.
rm "$cfg/app_folders.json"
start_shell 3
wait_until 10 test -s "$cfg/app_folders.json" || fail "the page's local copy did not come back after a restart"
[ "$(folder_names)" = "$want" ] || fail "the local copy held '$(folder_names)'"
ls "$XDG_DATA_HOME/Calventa/webview/localstorage/" | grep -q '^calventa_app_0\.localstorage' \
  || fail "no local storage file for the page's origin"
pass "the page's localStorage survived a restart and restored the folders"
stop_shell
