#!/usr/bin/env bash
# Odd files under the names of our settings: a FIFO, a link to /dev/zero, a
# folder, one value of the wrong type. calventactl answers at once with the
# defaults for what it could not read and a warning; the shell starts, keeps
# running its settings watcher over the file, and leaves it as it was.
source "$(dirname "$0")/lib.sh"
CONF=$XDG_CONFIG_HOME/Calventa
mkdir -p "$CONF"

fingerprint() { stat -c '%F %s %a' "$1" 2>/dev/null || echo missing; [ -f "$1" ] && [ ! -L "$1" ] && md5sum <"$1" || true; }

make_odd() {  # make_odd KIND PATH
  rm -rf "$2"
  case $1 in
    fifo) mkfifo "$2" ;;
    zero) ln -s /dev/zero "$2" ;;
    folder) mkdir -p "$2/inside" ;;
    wrong-type) printf '%s' '{"uiSizePercent": 150.0, "themeMode": "dark"}' >"$2" ;;
  esac
}

for kind in fifo zero folder wrong-type; do
  make_odd "$kind" "$CONF/settings.json"
  status=0
  timeout 10 "$CALVENTACTL" settings >"$WORK/s.out" 2>"$WORK/s.err" || status=$?
  [ "$status" -eq 0 ] || fail "settings with a $kind: exit status $status ($(cat "$WORK/s.err"))"
  grep -q '^calventactl: warning: ' "$WORK/s.err" || fail "settings with a $kind: no warning"
  python3 - "$WORK/s.out" "$kind" <<'PY' || fail "settings with a $kind: $(cat "$WORK/s.out")"
import json, sys
got = json.load(open(sys.argv[1]))
assert got["uiSizePercent"] == 100, got
assert got["themeMode"] == ("dark" if sys.argv[2] == "wrong-type" else "system"), got
assert got["globalHotkey"] == "Ctrl+Alt+Space", got
PY
  pass "calventactl settings with a $kind: defaults where unreadable, a warning ($(head -c 120 "$WORK/s.err"))"
done
grep -q 'uiSizePercent: ' "$WORK/s.err" || fail "the warning does not name the key: $(cat "$WORK/s.err")"

for kind in fifo zero folder; do
  make_odd "$kind" "$CONF/app_folders.json"
  status=0
  timeout 10 "$CALVENTACTL" folders >"$WORK/f.out" 2>"$WORK/f.err" || status=$?
  [ "$status" -eq 1 ] || fail "folders with a $kind: exit status $status"
  grep -q "app_folders.json is not a regular file" "$WORK/f.err" || fail "folders with a $kind: $(cat "$WORK/f.err")"
  pass "calventactl folders with a $kind: a clear error at once"
done
rm -rf "$CONF/app_folders.json"

start_xvfb
# "none" is the usual first start, for comparison.
for kind in none fifo zero wrong-type; do
  make_odd "$kind" "$CONF/settings.json"
  before=$(fingerprint "$CONF/settings.json")
  : >"$DEBUG_LOG"
  t0=$(date +%s%N)
  spawn "shell-$kind" "$CALVENTA"
  pid=$LAST_PID
  wait_until 60 log_has "page call GetState: ok" || fail "shell with a $kind settings file did not start"
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  sleep 2  # two ticks of the settings watcher over the odd file
  kill -0 "$pid" || fail "shell with a $kind settings file ended"
  "$CALVENTACTL" expand || fail "shell with a $kind settings file does not answer"
  [ "$(fingerprint "$CONF/settings.json")" = "$before" ] || fail "the $kind settings file was changed"
  case $kind in
    fifo|zero) log_has "settings.json is not a regular file" || fail "no log line about the $kind" ;;
    wrong-type) log_has "settings.json: values that fell back to their defaults: uiSizePercent: " \
      || fail "no log line naming the key" ;;
  esac
  "$CALVENTACTL" quit || fail "quit failed"
  wait_until 15 process_gone "$pid" || fail "shell did not quit"
  pass "shell with a $kind settings file answered its page after ${ms} ms and left the file as it was"
done
