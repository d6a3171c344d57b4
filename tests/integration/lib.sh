# Shared by the integration tests: a private Xvfb, HOME and XDG folders, and
# helpers to wait for windows and log lines. Source it; every process started
# through it is ended on exit.
set -euo pipefail

CALVENTA=${1:?path of calventa}
CALVENTACTL=${2:?path of calventactl}

# Under the build tree rather than /tmp: trash does not work on tmpfs.
it_root=${CALVENTA_IT_ROOT:-$(dirname "$CALVENTA")/it-work}
mkdir -p "$it_root"
WORK=$(mktemp -d "$it_root/$(basename "$0" .sh).XXXXXX")
export HOME=$WORK/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$WORK/runtime XDG_STATE_HOME=$HOME/.local/state
# No test touches the desktop it runs on; a test that wants one names it.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES=
unset CALVENTA_START_HIDDEN CALVENTA_DEBUG_SHOW CALVENTA_KEEP_DESKTOP_ICONS
# No test reaches the internet: the sidebar's weather and news requests go to
# a closed local port unless the test serves them itself.
export CALVENTA_SIDEBAR_TEST_BASE=http://127.0.0.1:9
DEBUG_LOG=$XDG_RUNTIME_DIR/calventa_debug.log

_pids=()
_cleanup() {
  local status=$?
  for pid in "${_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ $status -ne 0 ]; then
    echo "--- debug log ---"; cat "$DEBUG_LOG" 2>/dev/null || true
    for f in "$WORK"/*.out; do [ -f "$f" ] && { echo "--- $f ---"; tail -n 40 "$f"; }; done
  fi
  # A web process can outlive its shell by a moment and still write its
  # shader cache: try again rather than fail a test that passed.
  for _ in 1 2 3 4 5; do rm -rf "$WORK" 2>/dev/null && break; sleep 0.5; done
  exit $status
}
trap _cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# Starts Xvfb on a free display and exports DISPLAY.
start_xvfb() {
  local fdfile=$WORK/display
  Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 9 9>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
  _pids+=($!)
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  [ -s "$fdfile" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$fdfile")
}

# Runs a command in the background with its output in $WORK/NAME.out; sets LAST_PID.
spawn() {
  local name=$1; shift
  "$@" >"$WORK/$name.out" 2>&1 &
  LAST_PID=$!
  _pids+=($LAST_PID)
}

# wait_until SECONDS COMMAND...: polls every 0.1 s.
wait_until() {
  local limit=$1; shift
  local tries=$((limit * 10))
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# thread_named PID NAME: the id of the process's thread that calls itself NAME.
thread_named() {
  local t
  for t in /proc/"$1"/task/*; do
    [ "$(cat "$t/comm" 2>/dev/null)" = "$2" ] && { echo "${t##*/}"; return 0; }
  done
  return 1
}
# thread_wakes PID TID: each time a thread blocks and wakes again counts one
# voluntary context switch.
thread_wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/task/$2/status"; }
visible_window_of_class() { xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | head -n1; }
# await_window SECONDS CLASS: prints the id of the class's window once it
# shows. The shell's window is mapped, turned into a tool window (mapped again)
# and shown once more at start: a second look may fall in that gap, so take
# the id from the look that found it.
await_window() {
  local tries=$(($1 * 10)) win
  for _ in $(seq "$tries"); do
    win=$(visible_window_of_class "$2")
    if [ -n "$win" ]; then echo "$win"; return 0; fi
    sleep 0.1
  done
  return 1
}
has_visible_window() { [ -n "$(visible_window_of_class "$1")" ]; }
log_has() { grep -q -- "$1" "$DEBUG_LOG" 2>/dev/null; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }
