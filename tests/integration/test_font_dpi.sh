#!/usr/bin/env bash
# The orb at font resolutions a desktop publishes through XSETTINGS (Xft/DPI
# 96, 120 for 125 % text, 144 for 150 %): the page's pixels stay the window's,
# so the orb is drawn inside its shape at the right edge, and resting the
# pointer on it opens a panel that is drawn too. CALVENTA_SHOTS=DIR keeps a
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
  local centre ring bg
  centre=$(pixel $orb_x $orb_y); ring=$(pixel $ring_x $orb_y); bg=$(pixel 5 5)
  [ "$centre" != "$bg" ] && [ "$centre" != "$ring" ]
}

for dpi in 96 120 144; do
  printf 'Xft/DPI %d\n' $((dpi * 1024)) >"$WORK/xsettings.conf"
  spawn xsettings xsettingsd -c "$WORK/xsettings.conf"
  xsettings_pid=$LAST_PID
  wait_until 10 dpi_is $((dpi * 1024)) || fail "Xft/DPI $dpi not published (gtk-xft-dpi $(gtk_dpi))"

  spawn shell "$CALVENTA"
  shell_pid=$LAST_PID
  : >"$WORK/shot.png"
  wait_until 30 log_has 'page frame "orb" painted' || fail "$dpi dpi: the orb was never painted"
  wait_until 10 orb_drawn || { keep_shot "dpi-$dpi-orb-missing"; fail "$dpi dpi: no orb at the right edge (centre $(pixel $orb_x $orb_y), ring $(pixel $ring_x $orb_y))"; }
  keep_shot "dpi-$dpi-orb"
  pass "$dpi dpi: the orb is drawn at the right edge"

  xdotool mousemove $orb_x $orb_y
  wait_until 10 log_has "ExpandOrb: anchorRect={Left:1861 Top:522" || fail "$dpi dpi: resting on the orb did not expand it"
  # The panel is drawn beside the orb, and the orb still inside the shell.
  panel_drawn() { shot && [ "$(pixel 1300 540)" != "$(pixel 5 5)" ] && [ "$(pixel $orb_x $orb_y)" != "$(pixel 5 5)" ]; }
  wait_until 10 panel_drawn || { keep_shot "dpi-$dpi-panel-missing"; fail "$dpi dpi: the panel is not drawn"; }
  sleep 0.5; shot; keep_shot "dpi-$dpi-panel"
  pass "$dpi dpi: the panel opens beside it"

  "$CALVENTACTL" quit >/dev/null || fail "calventactl quit failed"
  wait_until 20 process_gone "$shell_pid" || fail "the shell did not end"
  xdotool mousemove 5 5
  kill "$xsettings_pid"; wait_until 5 process_gone "$xsettings_pid" || true
  : >"$DEBUG_LOG"
done
