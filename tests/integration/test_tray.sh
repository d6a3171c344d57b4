#!/usr/bin/env bash
# The tray icon as a StatusNotifierItem on a private session bus with a small
# watcher: it registers with title, PNG icon and menu; Toggle flips the
# desktop icons, Open starts one settings process, Quit ends the shell; it
# registers again when the host comes back; without a host the shell runs on.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "skip: python3-gi is not installed"; exit 0; }
start_xvfb
spawn dbus dbus-daemon --session --nofork --print-address=1
wait_until 20 test -s "$WORK/dbus.out" || fail "no private session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/dbus.out")

sni() { /usr/bin/python3 "$here/sni_host.py" "$@"; }
start_watcher() {  # LOG
  spawn watcher /usr/bin/python3 "$here/sni_host.py" watch "$1"
  watcher_pid=$LAST_PID
  wait_until 30 grep -q ready "$1" || fail "the test's watcher did not start"
}

# The desktop icons of Xfce, when xfconf is there, so Toggle has something to flip.
xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n1 || true)
style() { xfconf-query -c xfce4-desktop -p /desktop-icons/style 2>/dev/null; }
style_is() { [ "$(style)" = "$1" ]; }
if [ -n "$xfconfd" ]; then
  spawn xfconfd "$xfconfd"
  export XDG_CURRENT_DESKTOP=XFCE
  wait_until 30 xfconf-query -c xfce4-desktop -l || fail "xfconfd does not answer"
  xfconf-query -c xfce4-desktop -p /desktop-icons/style -n -t int -s 2
fi

start_watcher "$WORK/sni1.log"
spawn shell "$CALVENTA"
shell_pid=$LAST_PID
wait_until 20 grep -q registered "$WORK/sni1.log" || fail "the tray icon did not register"
read -r _ item_bus item_path < <(grep registered "$WORK/sni1.log" | tail -n1)
shown=$(sni show "$item_bus" "$item_path") || fail "cannot read the item: $shown"
grep -qx "title Calventa" <<<"$shown" || fail "title: $shown"
grep -qx "menu Toggle Desktop Icons|Open Calventa|-|Quit Calventa" <<<"$shown" || fail "menu: $shown"
icon_dir=$(sed -n 's/^icon-path //p' <<<"$shown")
icon_name=$(sed -n 's/^icon //p' <<<"$shown")
[ "$icon_dir" = "$XDG_CACHE_HOME/Calventa" ] || fail "icon folder $icon_dir"
[ "$(head -c 8 "$icon_dir/$icon_name.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "the tray icon is not a PNG"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"
pass "registered: title Calventa, PNG icon in the cache folder, menu in order"

if [ -n "$xfconfd" ]; then
  wait_until 30 style_is 0 || fail "icons not hidden at start: style $(style)"
  sni click "$item_bus" "$item_path" "Toggle Desktop Icons"
  wait_until 30 style_is 2 || fail "Toggle did not show the icons: style $(style)"
  sni click "$item_bus" "$item_path" "Toggle Desktop Icons"
  wait_until 30 style_is 0 || fail "Toggle did not hide the icons: style $(style)"
  pass "Toggle Desktop Icons flips them"
else
  echo "skip: xfconf is not installed, Toggle not checked"
fi

calventa_exe=$(readlink -f "$CALVENTA")
settings_pids() {
  local p
  for p in $(pgrep -f -- ' settings$' || true); do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$calventa_exe" ] || continue
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$p"
  done
  return 0
}
sni click "$item_bus" "$item_path" "Open Calventa"
wait_until 30 has_visible_window CalventaSettingsWindow || fail "Open Calventa opened no settings window"
[ "$(settings_pids | wc -w)" -eq 1 ] || fail "settings processes: '$(settings_pids)'"
pass "Open Calventa starts one settings process"

# The host goes away and comes back: the icon registers again by itself.
kill "$watcher_pid"
wait_until 20 process_gone "$watcher_pid"
start_watcher "$WORK/sni2.log"
wait_until 20 grep -q registered "$WORK/sni2.log" || fail "no registration with the new host"
read -r _ item_bus item_path < <(grep registered "$WORK/sni2.log" | tail -n1)
pass "registered again when the host came back"

sni click "$item_bus" "$item_path" "Quit Calventa"
wait_until 20 process_gone "$shell_pid" || fail "Quit Calventa did not end the shell"
settings_gone() { [ -z "$(settings_pids)" ]; }
wait_until 15 settings_gone || fail "the settings process outlived the shell"
if [ -n "$xfconfd" ]; then style_is 2 || fail "icons not back after Quit: style $(style)"; fi
pass "Quit Calventa ends the shell and the settings process"

# No host at all: the start of the tray fails, the shell runs on.
kill "$watcher_pid"
wait_until 20 process_gone "$watcher_pid"
spawn shell2 "$CALVENTA"
shell_pid=$LAST_PID
wait_until 30 has_visible_window CalventaShellWindow || fail "no shell window without a tray host"
wait_until 20 grep -q "failed to start tray manager: tray icon: no tray host" "$WORK/shell2.out" \
  || fail "no tray start failure reported: $(cat "$WORK/shell2.out")"
"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end"
pass "without a tray host the shell runs on"
