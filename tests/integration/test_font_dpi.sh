#!/usr/bin/env bash
# The orb at font resolutions a desktop publishes through XSETTINGS (Xft/DPI
# 96, 120 for 125 % text, 144 for 150 %, and 96 changed to 144 while the shell
# runs): the page's pixels stay the window's, so the orb is drawn inside its
# shape at the right edge, and resting the pointer on it opens a panel that
# is drawn too. CALVENTA_SHOTS=DIR keeps a
# screenshot of each orb and panel.
source "$(dirname "$0")/lib.sh"
command -v xsettingsd >/dev/null || { echo "skip: xsettingsd is not installed"; exit 0; }
PY=/usr/bin/python3
"$PY" -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null \
  || { echo "skip: no GTK introspection for python3"; exit 0; }
start_xvfb
BG='#204060'
xsetroot -solid "$BG"
shots=${CALVENTA_SHOTS:-}

# What a GTK client on this display reads as gtk-xft-dpi (1024ths of a DPI).
gtk_dpi() {
  "$PY" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk
print(Gtk.Settings.get_default().props.gtk_xft_dpi)' 2>/dev/null
}
dpi_is() { [ "$(gtk_dpi)" = "$1" ]; }
shot() { import -window root "$WORK/shot.png"; }
pixel() { convert "$WORK/shot.png" -format "%[pixel:p{$1,$2}]" info: 2>/dev/null; }
keep_shot() { if [ -n "$shots" ]; then mkdir -p "$shots"; cp "$WORK/shot.png" "$shots/$1.png"; fi; }

# 1920 x 1080 without a window manager: the whole screen is the work area, the
# orb's square is (1861, 522)-(1896, 557), its clip the ellipse 20 px around.
orb_x=1878 orb_y=539
ring_x=$((orb_x - 30))  # inside the clip, outside the orb: the page's transparent part
# The orb is drawn: its centre is neither the desktop nor the page's transparent ring.
orb_drawn() {
  shot || return 1
  local centre bg
  centre=$(pixel $orb_x $orb_y); ring=$(pixel $ring_x $orb_y); bg=$(pixel 5 5)
  [ "$centre" != "$bg" ] && [ "$centre" != "$ring" ]
}
# The panel is drawn beside the orb: neither the desktop nor the page's
# transparent colour (the ring's), and the orb still inside the shell.
panel_drawn() {
  shot && [ "$(pixel 1300 540)" != "$(pixel 5 5)" ] && [ "$(pixel 1300 540)" != "$ring" ] \
    && [ "$(pixel $orb_x $orb_y)" != "$(pixel 5 5)" ]
}
# dpi NAME: the orb at the right edge, then the panel on resting the pointer on it.
orb_and_panel() {
  wait_until 10 orb_drawn || { keep_shot "dpi-$2-orb-missing"; fail "$1: no orb at the right edge (centre $(pixel $orb_x $orb_y), ring $(pixel $ring_x $orb_y))"; }
  keep_shot "dpi-$2-orb"
  pass "$1: the orb is drawn at the right edge"
  local expansions
  expansions=$(grep -c "ExpandOrb: anchorRect={Left:1861 Top:522" "$DEBUG_LOG" || true)
  xdotool mousemove $orb_x $orb_y
  wait_until 10 sh -c "[ \$(grep -c 'ExpandOrb: anchorRect={Left:1861 Top:522' '$DEBUG_LOG') -gt $expansions ]" \
    || fail "$1: resting on the orb did not expand it"
  wait_until 10 panel_drawn || { keep_shot "dpi-$2-panel-missing"; fail "$1: the panel is not drawn"; }
  sleep 0.5; shot; keep_shot "dpi-$2-panel"
  pass "$1: the panel opens beside it"
  xdotool mousemove 5 5
  folded() { shot && [ "$(pixel 1300 540)" = "$(pixel 5 5)" ]; }
  wait_until 10 folded || fail "$1: the panel did not fold back"
}
publish() {
  printf 'Xft/DPI %d\n' $(($1 * 1024)) >"$WORK/xsettings.conf"
  kill -HUP "$xsettings_pid" 2>/dev/null || true
  wait_until 10 dpi_is $(($1 * 1024)) || fail "Xft/DPI $1 not published (gtk-xft-dpi $(gtk_dpi))"
}

for dpi in 96 120 144; do
  printf 'Xft/DPI %d\n' $((dpi * 1024)) >"$WORK/xsettings.conf"
  spawn xsettings xsettingsd -c "$WORK/xsettings.conf"
  xsettings_pid=$LAST_PID
  wait_until 10 dpi_is $((dpi * 1024)) || fail "Xft/DPI $dpi not published (gtk-xft-dpi $(gtk_dpi))"
  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  wait_until 30 log_has 'page frame "orb" painted' || fail "$dpi dpi: the orb was never painted"
  orb_and_panel "$dpi dpi" "$dpi"
  if [ "$dpi" = 96 ]; then
    # The desktop's text size changed while the shell runs.
    publish 144
    orb_and_panel "96 then 144 dpi while running" 96-to-144
  fi
  "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end"
  kill "$xsettings_pid"; wait_until 5 process_gone "$xsettings_pid" || true
  : >"$DEBUG_LOG"
done
