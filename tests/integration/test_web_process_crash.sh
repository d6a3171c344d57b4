#!/usr/bin/env bash
# The page's web process ended again and again: the shell reloads the page
# three times within a minute, then shows a message instead of looping.
source "$(dirname "$0")/lib.sh"
start_xvfb

spawn shell "$CALVENTA"
shell_pid=$LAST_PID
win=$(await_window 30 CalventaShellWindow) || fail "no visible CalventaShellWindow"
wait_until 20 log_has "dom ready" || fail "the page did not report ready"

# The web process among the shell's descendants (a sandbox may stand between).
web_process() {
  local pids=$shell_pid all="" next p
  while [ -n "$pids" ]; do
    next=""
    for p in $pids; do
      [ "$(cat /proc/"$p"/comm 2>/dev/null)" = WebKitWebProces ] && { echo "$p"; return 0; }
      next="$next $(cat /proc/"$p"/task/*/children 2>/dev/null)"
    done
    pids=$(echo $next)
  done
  return 1
}
reloads() { grep -c "reloading the page" "$WORK/shell.out"; }
show_log() { grep -a "web process\|dom ready" "$WORK/shell.out" "$DEBUG_LOG" | tail -n 20 >&2; }
new_web_process() { local p; p=$(web_process) && [ "$p" != "$1" ]; }

# A web process killed while it starts up takes WebKit's side in the shell
# with it: each is killed only once its page reported ready.
last=""
for n in 1 2 3; do
  wait_until 30 sh -c "[ \$(grep -cE 'dom ready|page reloaded' '$DEBUG_LOG') -ge $n ]" || { show_log; fail "no page ready before kill $n"; }
  wait_until 30 new_web_process "$last" || fail "no web process before kill $n"
  last=$(web_process)
  kill -9 "$last"
  wait_until 10 sh -c "[ \$(grep -c 'reloading the page' '$WORK/shell.out') -ge $n ]" \
    || { show_log; fail "the page was not reloaded after kill $n"; }
done
pass "three ends of the web process: three reloads"

wait_until 30 sh -c "[ \$(grep -cE 'dom ready|page reloaded' '$DEBUG_LOG') -ge 4 ]" || { show_log; fail "no page ready before the fourth kill"; }
wait_until 30 new_web_process "$last" || fail "no web process before the fourth kill"
last=$(web_process)
kill -9 "$last"
wait_until 10 grep -q "too often; page not reloaded" "$WORK/shell.out" \
  || fail "the fourth end within a minute was not noticed"
wait_until 10 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Calventa\$' | grep -vx '$win')\" ]" \
  || fail "no message window after the fourth end"
sleep 2
[ "$(reloads)" -eq 3 ] || fail "reloaded $(reloads) times, want 3"
kill -0 "$shell_pid" || fail "the shell ended"
pass "the fourth end within a minute shows a message and reloads nothing"

"$CALVENTACTL" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
pass "quit with the message up"
