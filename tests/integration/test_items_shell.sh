#!/usr/bin/env bash
# The item column in the real shell under Xvfb: a demo home's files in their
# tabs; a drag from a card to another program's window delivers the file's
# URI; a middle click opens nothing and navigates nowhere; a click opens the
# item with its default handler; delete moves it into the private home's
# trash. Prints the first render time of a desktop of 2,300 items, whose
# item column then scrolls under the wheel.
source "$(dirname "$0")/lib.sh"
start_xvfb
here=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
"$PY" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null \
  || fail "python3-gi with GTK 3 is missing (scripts/install-deps)"

desk=$HOME/Desktop
mkdir -p "$desk/Photos"
printf 'notes\n' >"$desk/notes.txt"
printf '%%PDF-1.4\n' >"$desk/Report.pdf"
printf 'PK' >"$desk/Archive.zip"
printf 'x' >"$desk/sketch.svg"

# Opening runs the handler registered in this home: it records its arguments.
mkdir -p "$HOME/bin" "$XDG_DATA_HOME/applications"
cat >"$HOME/bin/record-open" <<SH
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> "$WORK/opened.log"; done
SH
chmod +x "$HOME/bin/record-open"
cat >"$XDG_DATA_HOME/applications/recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$HOME/bin/record-open %f
MimeType=inode/directory;text/plain;
NoDisplay=true
DESKTOP
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<'LIST'
[Default Applications]
inode/directory=recorder.desktop
text/plain=recorder.desktop
LIST

out=$WORK/shell.out
render_line() { grep -a "calventa items render:" "$out" | tail -n1; }
rendered_panel_with() { grep -a "calventa items render:" "$out" | grep "panel" | grep -- "$1" >/dev/null; }

# The web view's helper processes write their caches into this HOME for a
# moment after the shell ended: wait for them before the HOME goes away.
webkit_gone() {
  local f pid
  for f in $(grep -lzx "HOME=$HOME" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${f#/proc/}; pid=${pid%/environ}
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in *WebKit*) return 1 ;; esac
  done
  return 0
}

quit_shell() {
  "$CALVENTACTL" quit >/dev/null || fail "quit failed"
  wait_until 30 process_gone "$shell_pid" || fail "the shell did not end"
  wait_until 30 webkit_gone || fail "the web view's processes did not end"
}

start_shell() {
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
  wait_until 20 log_has "dom ready" || fail "the page did not report ready"
}

geometry() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # The panel canvas (1584 x 920 design units) scaled into the shell window,
  # against its left edge, vertically centred.
  SCALE=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN{s=w/1718; if (h/920 < s) s=h/920; print s}')
  CANVAS_X=$X
  CANVAS_Y=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$SCALE" 'BEGIN{printf "%d", y + (h - 920*s)/2}')
}
# Screen point of a design point of the canvas.
at() { awk -v x="$1" -v y="$2" -v cx="$CANVAS_X" -v cy="$CANVAS_Y" -v s="$SCALE" 'BEGIN{printf "%d %d", cx + x*s, cy + y*s}'; }

panel_shown() { xwininfo -id "$win" -shape | grep -q "shape extents: *${WIDTH}x${HEIGHT}+0+0"; }

# Expands with the pointer resting on the shell. A collapse still on its way
# from an earlier moment with the pointer outside may fold it once more: ask
# again until the panel stays.
expand() {
  local limit=${1:-10} tries
  geometry
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  for tries in $(seq 5); do
    "$CALVENTACTL" expand >/dev/null 2>&1 || { sleep 1; continue; }
    if wait_until "$limit" panel_shown; then
      sleep 0.7
      panel_shown && return 0
    fi
  done
  fail "the panel did not expand"
}

start_shell
expand
wait_until 20 rendered_panel_with "tabs folder=1 document=2 archive=1 image=1 other=0" \
  || fail "the demo home's files are not in their tabs: $(render_line)"
pass "demo home in its tabs: $(render_line | sed 's/.*tabs //; s/, panel.*//')"

# The first card of the active (folder) tab: Photos.
read -r card_x card_y <<<"$(at 960 150)"

# Drag it to another program's window.
spawn drop "$PY" "$here/drop_window.py" 60 60 320 240
wait_until 10 grep -q ready "$WORK/drop.out" || fail "the drop window did not start"
wait_until 10 has_visible_window CalventaDropTarget || fail "the drop window is not shown"
xdotool mousemove "$card_x" "$card_y"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5 6 8 10 14 20; do
  xdotool mousemove $((card_x - step * 4)) $((card_y + step))
  sleep 0.05
done
for step in $(seq 1 12); do
  xdotool mousemove $((card_x + (220 - card_x) * step / 12)) $((card_y + (180 - card_y) * step / 12))
  sleep 0.08
done
sleep 0.4
xdotool mousemove 221 181
sleep 0.3
xdotool mouseup 1
want_uri="file://$desk/Photos"
wait_until 10 grep -qF "uris: $want_uri" "$WORK/drop.out" \
  || fail "the drop window did not receive $want_uri: $(cat "$WORK/drop.out")"
grep -q "^targets:.*text/uri-list" "$WORK/drop.out" || fail "text/uri-list was not offered"
pass "drag-out delivered $(grep -F 'uris:' "$WORK/drop.out" | head -n1)"
wait_until 10 sh -c "grep -c 'page call SetDraggingOut: ok' '$DEBUG_LOG' | grep -qx 2" \
  || fail "SetDraggingOut was not told true and then false: $(grep -c 'SetDraggingOut' "$DEBUG_LOG")"
pass "SetDraggingOut true, then false"

# A middle click on a card opens nothing and navigates nowhere: the page
# keeps it from the web view (whose policy would refuse it anyway).
expand
xdotool mousemove "$card_x" "$card_y" click 2
sleep 1
[ ! -e "$WORK/opened.log" ] || fail "a middle click opened $(cat "$WORK/opened.log")"
if log_has "navigation refused: file://" || log_has "new window refused"; then
  fail "a middle click reached the web view as a navigation"
fi
kill -0 "$shell_pid" || fail "the shell ended"
pass "middle click: nothing opened, no navigation, no window"

# Ctrl+click opens through the host, never by following the link.
xdotool keydown ctrl click 1 keyup ctrl
wait_until 10 grep -qxF "$desk/Photos" "$WORK/opened.log" || fail "the folder's handler did not run"
wait_until 10 log_has "page call OpenDesktopItem: ok" || fail "OpenDesktopItem was not called"
pass "click opened Photos with its default handler"

# Delete: the item menu (Open, Show in folder, Delete), Tab to its last
# entry, Enter on it, Enter on the confirmation.
expand
xdotool mousemove "$card_x" "$card_y" click 3
sleep 0.5
xdotool key Tab
sleep 0.1
xdotool key Tab
sleep 0.1
xdotool key Return
sleep 0.6
xdotool key Return
wait_until 10 test -d "$XDG_DATA_HOME/Trash/files/Photos" || fail "Photos is not in the trash"
[ ! -e "$desk/Photos" ] || fail "Photos is still on the desktop"
wait_until 10 log_has "page call DeleteDesktopItem: ok" || fail "DeleteDesktopItem was not called"
wait_until 10 rendered_panel_with "tabs folder=0 document=2" || fail "the panel still shows the folder: $(render_line)"
pass "delete moved Photos into the trash of the private home"

quit_shell

# A desktop of 2,300 folders, all in the tab shown first: the first render of
# the panel after a state.
(cd "$desk" && seq -f 'folder-%04g' 1 2300 | xargs mkdir)
start_shell
expand 60
wait_until 60 rendered_panel_with "23[0-9][0-9] items" || fail "no render of the large desktop: $(render_line)"
echo "figure: $(grep -a 'calventa items render:' "$out" | grep panel | grep '23[0-9][0-9] items' | head -n1 | sed 's/.*render: //')"

# The lists scroll with the page rather than in layers of their own: a wheel
# over the item column moves its cards. The pixels compared lie above the
# pointer, away from its hover and its tooltip, and must hold still first.
column_pixels() {
  local x0 y0 x1 y1
  read -r x0 y0 <<<"$(at 800 200)"
  read -r x1 y1 <<<"$(at 1500 600)"
  import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -depth 8 rgb:- 2>/dev/null | md5sum
}
expand
xdotool mousemove $(at 1150 780)
sleep 1.5
before=$(column_pixels)
sleep 1
[ "$(column_pixels)" = "$before" ] || fail "the item column does not hold still without a wheel"
for _ in 1 2 3 4 5; do xdotool click 5; sleep 0.1; done
scrolled() { [ "$(column_pixels)" != "$before" ]; }
wait_until 5 scrolled || fail "a wheel over the item column did not scroll it"
panel_shown || fail "the panel folded back while scrolling"
pass "a wheel over the item column scrolls it"
quit_shell
