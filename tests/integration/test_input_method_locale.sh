#!/usr/bin/env bash
# A Chinese session with no input method named: GTK would type through X's
# own input method by locale, after which the web view presents no more
# frames (the folded orb then sits in a stale, opaque picture of the panel).
# Typed into the panel's search and folded under a compositor, the desktop
# shows through around the orb again.
source "$(dirname "$0")/lib.sh"
command -v localedef >/dev/null && [ -e /usr/share/i18n/locales/zh_CN ] || { echo "skip: no locale sources"; exit 0; }
command -v xfwm4 >/dev/null && command -v hsetroot >/dev/null || { echo "skip: no compositing window manager"; exit 0; }
start_xvfb

# The locale made for this test alone, whatever the machine has generated.
mkdir -p "$WORK/locale"
localedef -i zh_CN -f UTF-8 "$WORK/locale/zh_CN.UTF-8" >/dev/null 2>&1 || fail "localedef zh_CN.UTF-8 failed"
spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 5 test -s "$WORK/dbus.out" || fail "no session bus for the window manager"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out") spawn xfwm4 xfwm4 --compositor=on --vblank=off
wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "no window manager"
# A red desktop: the orb's glow is blue and white, the panel light.
hsetroot -solid '#b03030' >/dev/null

for n in 1 2 3; do printf x >"$HOME/Desktop/文档$n.txt"; done
unset GTK_IM_MODULE XMODIFIERS
export LANG=zh_CN.UTF-8 LOCPATH=$WORK/locale
spawn shell "$CALVENTA"
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
wait_until 10 log_has "global hotkey: registered" || fail "the hotkey was not registered"
log_has "input method: gtk-im-context-simple" || fail "the shell kept GTK's choice by locale"

shape_of() { xwininfo -id "$win" -shape 2>/dev/null | sed -n 's/^ *Window shape extents: *//p'; }
shape_is() { [ "$(shape_of)" = "$1" ]; }
ORB="75x75+718+174" PANEL="793x423+0+0"
wait_until 10 shape_is "$ORB" || fail "orb shape is '$(shape_of)'"

xdotool mousemove 1910 1070
xdotool key ctrl+alt+space
wait_until 5 shape_is "$PANEL" || fail "the hotkey did not open the panel (shape $(shape_of))"
sleep 0.6
xdotool type --delay 150 "wend"
wait_until 15 sh -c "[ \$(grep -ac 'calventa search keystroke:' '$WORK/shell.out') -ge 4 ]" || fail "the typed keys did not reach the search"
xdotool key Escape
sleep 0.3
xdotool key Escape
wait_until 5 shape_is "$ORB" || fail "Escape did not fold the panel (shape $(shape_of))"

# Four points inside the orb's shape but off its body: the desktop's red with
# at most a faint glow, never the light blue of a stale panel. A loaded
# machine may take seconds for the folded frame; a stalled view never shows it.
read -r wx wy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
cx=$((wx + 718 + 37)) cy=$((wy + 174 + 37))
POINTS="$((cx - 32)),$cy $cx,$((cy - 32)) $((cx - 22)),$((cy - 22)) $((cx + 22)),$((cy + 22))"
orb_clear() {
  import -window root "$WORK/folded.png" || return 1
  local p px r g b
  for p in $POINTS; do
    px=$(convert "$WORK/folded.png" -format "%[pixel:p{$p}]" info:)
    read -r r g b < <(echo "$px" | tr -c '0-9\n' ' ')
    [ $((r - b)) -gt 60 ] || { echo "$px at $p" >"$WORK/stale"; return 1; }
  done
}
clear=0
for _ in $(seq 30); do orb_clear && { clear=1; break; }; sleep 1; done
[ $clear = 1 ] || fail "the folded orb stands in an opaque picture: $(cat "$WORK/stale")"
pass "typed in the Chinese page and folded: the desktop shows around the orb"
