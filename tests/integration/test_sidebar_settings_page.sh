#!/usr/bin/env bash
# The real calventa under Xvfb with the page's sidebar and settings views:
# the sidebar filled from a feed server on 127.0.0.1 (recorded answers), a
# story click reaching the private home's default browser, and the settings
# window changing the theme, the interface size and the autostart entry in
# the files. CALVENTA_SHOTS=DIR keeps screenshots of both windows.
source "$(dirname "$0")/lib.sh"
start_xvfb
xsetroot -solid "#3b5f7f"
here=$(cd "$(dirname "$0")" && pwd)
feeds=$here/../fixtures/sidebar
shots=${CALVENTA_SHOTS:-}
shot() { if [ -n "$shots" ]; then mkdir -p "$shots"; import -window root -crop "$2" "$shots/$1.png"; fi; }

# --- a feed server with the recorded answers ---------------------------------
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
srv=$WORK/srv
place() { mkdir -p "$(dirname "$srv/$2")"; cp "$feeds/$1" "$srv/$2"; }
place geocoding-shanghai.json v1/search
place forecast-shanghai.json v1/forecast
place bbc-top-rss.xml news/rss.xml
place bbc-world-rss.xml news/world/rss.xml
place bbc-technology-rss.xml news/technology/rss.xml
place techcrunch-feed.xml feed/index.html
place techcrunch-ai-feed.xml category/artificial-intelligence/feed/index.html
cat >"$WORK/server.py" <<'PY'
import http.server, os, sys
root, port_file, log_file = sys.argv[1:4]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        with open(log_file, "a") as f:
            f.write(self.path + "\n")
        super().do_GET()
    def log_message(self, *a):
        pass
srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(srv.server_address[1]))
os.rename(port_file + ".tmp", port_file)
srv.serve_forever()
PY
spawn feeds python3 "$WORK/server.py" "$srv" "$WORK/port" "$WORK/requests.log"
wait_until 10 test -s "$WORK/port" || fail "the feed server did not start"
export CALVENTA_SIDEBAR_TEST_BASE=http://127.0.0.1:$(cat "$WORK/port")

# --- the private home's default browser: records what it was asked to open ---
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$WORK/browser.sh" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$WORK/opened.txt"
SH
chmod +x "$WORK/browser.sh"
cat >"$XDG_DATA_HOME/applications/calventa-test-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test Browser
Exec=$WORK/browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
DESKTOP
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/https=calventa-test-browser.desktop
x-scheme-handler/http=calventa-test-browser.desktop
LIST

geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print w, h, x, y}'
}

# --- the sidebar -------------------------------------------------------------
spawn shell "$CALVENTA"
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
wait_until 30 grep -q '^/news/rss.xml' "$WORK/requests.log" || fail "no news request reached the local server"
wait_until 30 grep -q '^/v1/forecast' "$WORK/requests.log" || fail "no weather request reached the local server"
pass "the sidebar service fetched weather and news from 127.0.0.1"

# The pointer rests inside the window, off the orb, so the panel stays open.
read -r w h x y <<<"$(geometry "$win")"
xdotool mousemove $((x + 200)) $((y + 200))
"$CALVENTACTL" expand || fail "calventactl expand failed"
sleep 5
read -r w h x y <<<"$(geometry "$win")"
shot sidebar "${w}x${h}+${x}+${y}"

# The first story of the first category: its tile's centre in design pixels
# (200, 700) on the 1584 x 920 panel canvas, scaled to the window and
# centred vertically (the panel opens on the orb's left here).
read -r sx sy <<<"$(awk -v w="$w" -v h="$h" 'BEGIN {
  s = w / 1718; if (h / 920 < s) s = h / 920
  printf "%d %d", 200 * s, (h - 920 * s) / 2 + 700 * s }')"
want=$(python3 - "$here/../web/fixtures/sidebar/snapshot.json" <<'PY'
import json, sys
print(json.load(open(sys.argv[1]))["news"]["categories"]["top"][0]["url"])
PY
)
# The panel's first frame can come late on a loaded machine, and a busy
# hover monitor may fold it back: a click that found no story is repeated
# on a panel opened again.
for _ in 1 2 3; do
  xdotool mousemove $((x + sx)) $((y + sy)) click 1
  wait_until 5 test -s "$WORK/opened.txt" && break
  "$CALVENTACTL" expand || true
  sleep 3
done
if ! test -s "$WORK/opened.txt"; then
  shot story-click-failed "${w}x${h}+${x}+${y}"
  fail "the story click did not reach the default browser"
fi
[ "$(head -n1 "$WORK/opened.txt")" = "$want" ] || fail "the browser opened $(cat "$WORK/opened.txt"), not $want"
pass "a story click opened its link in the private home's default browser"
"$CALVENTACTL" quit || fail "calventactl quit failed"

# --- the settings window -----------------------------------------------------
# The desktop's colour scheme from GSettings, changed by another process.
export GSETTINGS_BACKEND=keyfile
gsettings set org.gnome.desktop.interface color-scheme prefer-dark
settings_file=$XDG_CONFIG_HOME/Calventa/settings.json
autostart=$XDG_CONFIG_HOME/autostart/Calventa.desktop
spawn settings "$CALVENTA" settings
swin=$(await_window 30 CalventaSettingsWindow) || fail "no settings window"
sleep 3
read -r w h x y <<<"$(geometry "$swin")"
# The settings canvas is drawn 1:1 in its 860 x 720 window; the header's
# background tells the theme apart.
brightness() {
  import -window root -crop "1x1+$((x + 300))+$((y + 30))" +repage -depth 8 rgb:- 2>/dev/null \
    | python3 -c 'import sys; p = sys.stdin.buffer.read()[:3]; print(sum(p) // 3 if len(p) == 3 else -1)'
}
looks_dark() { [ "$(brightness)" -lt 100 ]; }
looks_light() { [ "$(brightness)" -gt 180 ]; }
wait_until 10 looks_dark || fail "\"system\" with a dark desktop does not look dark (brightness $(brightness))"
shot settings-system-dark "${w}x${h}+${x}+${y}"
gsettings set org.gnome.desktop.interface color-scheme prefer-light
wait_until 10 looks_light || fail "\"system\" did not follow the desktop to light (brightness $(brightness))"
shot settings-system-light "${w}x${h}+${x}+${y}"
pass "the \"system\" theme follows the desktop's colour scheme live"

json_value() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2]))' "$settings_file" "$1" 2>/dev/null; }

# Dark, chosen on the page (design 692, 317: the "Dark" button is 74 px right of "Light").
xdotool mousemove $((x + 766)) $((y + 317)) click 1
wait_until 10 sh -c "[ \"\$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(\"themeMode\"))' '$settings_file' 2>/dev/null)\" = dark ]" \
  || fail "themeMode is $(json_value themeMode) after choosing Dark"
wait_until 10 looks_dark || fail "the page did not turn dark"
pass "choosing Dark saved themeMode dark and applied it"

# The size slider, pressed at three quarters of its track (design x 44..812, y 242).
xdotool mousemove $((x + 44 + 576)) $((y + 242)) click 1
size_set() { v=$(json_value uiSizePercent); [ -n "$v" ] && [ "$v" != None ] && [ "$v" -ge 135 ] && [ "$v" -le 160 ]; }
wait_until 10 size_set || fail "uiSizePercent is $(json_value uiSizePercent) after moving the slider"
pass "the slider saved uiSizePercent $(json_value uiSizePercent)"

# Autostart by keyboard from the focused slider: System, Light, Dark,
# shortcut, reset, desktop icons, autostart. The desktop icons' button is
# disabled, and skipped, on a desktop without a switch (this test names none).
[ ! -e "$autostart" ] || fail "an autostart entry exists before it was switched on"
tabs=(Tab Tab Tab Tab Tab Tab Tab)
# No shell runs here (only the settings window): the state a shell would start with.
if grep -q '"desktopIconsNote"' <<<"$("$CALVENTACTL" state --computed)"; then tabs=(Tab Tab Tab Tab Tab Tab); fi
xdotool key --delay 80 "${tabs[@]}" space
wait_until 10 test -f "$autostart" || fail "switching autostart on wrote no $autostart"
grep -q "^Exec=.*calventa" "$autostart" || fail "the autostart entry does not start calventa: $(cat "$autostart")"
shot settings-autostart "${w}x${h}+${x}+${y}"
# The button is busy until the controller answers; then it has the focus back.
wait_until 10 log_has "page call ToggleAutoStart: ok" || fail "ToggleAutoStart did not answer"
xdotool key space
wait_until 10 test ! -e "$autostart" || fail "switching autostart off left $autostart"
pass "autostart on and off wrote and removed $autostart"
