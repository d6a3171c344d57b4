#!/usr/bin/env bash
# State pushes of the real shell: icons travel by address, so the first push
# holds no image bytes; a push that does not change the inventory carries
# none of it, and one after a file change carries only that item. The page
# still gets whole states: its rebuilt inventory equals the shell's own.
source "$(dirname "$0")/lib.sh"
start_xvfb

files=300
for i in $(seq "$files"); do printf 'x' >"$HOME/Desktop/note $i.txt"; done
mkdir -p "$HOME/Desktop/Projects"

push_lines() { grep -a 'page event calventa:state delivered to [1-9]' "$DEBUG_LOG" 2>/dev/null || true; }
push_sizes() { push_lines | sed -n 's/.*page event calventa:state delivered to [1-9][0-9]* listener(s) (\([0-9]*\) bytes).*/\1/p'; }
push_count() { push_lines | wc -l; }
wait_for_push_after() { wait_until 20 sh -c "[ \$(grep -ac 'page event calventa:state delivered to [1-9]' '$DEBUG_LOG') -gt $1 ]"; }
part_count() { grep -ac 'page part desktop version' "$DEBUG_LOG" || true; }

# The page's rebuilt inventory (the bridge reports it in this mode) against
# the desktop of the running shell's whole state, order of keys included.
page_matches_shell() {
  python3 - "$DEBUG_LOG" "$XDG_RUNTIME_DIR/calventa/CalventaShellWindow.sock" <<'PY'
import json, os, socket, sys
log, path = sys.argv[1], sys.argv[2]
marker = 'page part desktop version '
lines = [l for l in open(log, encoding='utf-8', errors='replace') if marker in l]
page = json.loads(lines[-1].split(marker, 1)[1].split(': ', 1)[1])
s = socket.socket(socket.AF_UNIX)
# Through the folder's descriptor, as the shell does: a deep checkout gives a
# path longer than a socket address holds.
folder = os.open(os.path.dirname(path), os.O_PATH | os.O_DIRECTORY)
s.connect('/proc/self/fd/%d/%s' % (folder, os.path.basename(path)))
s.sendall(b'state\n')
s.shutdown(socket.SHUT_WR)
data = b''
while True:
    chunk = s.recv(65536)
    if not chunk:
        break
    data += chunk
reply = data.decode('utf-8').rstrip('\n')
if not reply.startswith('ok '):
    sys.exit('state: ' + reply[:200])
shell = json.loads(reply[3:])['desktop']
if json.dumps(page) != json.dumps(shell):
    a, b = page.get('items', []), shell.get('items', [])
    sys.exit('page and shell differ: %d and %d items; first difference at %s' % (
        len(a), len(b), next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))))
print(len(page['items']))
PY
}

CALVENTA_DEBUG_PARTS=1 spawn shell "$CALVENTA"
shell_pid=$LAST_PID
wait_until 30 has_visible_window CalventaShellWindow || fail "no visible CalventaShellWindow"
wait_until 30 sh -c "[ \$(grep -ac 'page event calventa:state delivered to [1-9]' '$DEBUG_LOG') -ge 1 ]" \
  || fail "no state reached the page"
first=$(push_sizes | head -n1)
# 301 items are a few hundred bytes each, plus their path four times over
# (id, path, address, classifier text); 300 images as data URIs would be
# megabytes.
limit=$((200000 + 301 * 4 * ${#WORK}))
[ "$first" -lt "$limit" ] || fail "the first push is $first bytes (limit $limit): it carries images"
! grep -a 'page part desktop version 1:' "$DEBUG_LOG" | grep -q 'data:image' || fail "the first push carries data URIs"
pass "first push of $((files + 1)) items: $first bytes"
wait_until 10 sh -c "[ \$(grep -ac 'page part desktop version' '$DEBUG_LOG') -ge 1 ]" || fail "the page reported no part"
items=$(page_matches_shell) || fail "the page's first inventory is not the shell's"
[ "$items" -ge $((files + 1)) ] || fail "the page holds $items items"
pass "the page's inventory equals the shell's: $items items"

# Expanded with the pointer inside the window but off the orb, so that the
# hover monitor neither expands first nor folds the panel back.
wait_until 30 log_has 'page frame "orb" painted' || fail "the orb was never painted"
sleep 1
win=$(await_window 10 CalventaShellWindow) || fail "no visible shell window"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 40))
n=$(push_count)
"$CALVENTACTL" expand >/dev/null || fail "calventactl expand failed"
wait_for_push_after "$n" || fail "no push for the expansion"
later=$(push_sizes | sed -n "$((n + 1))p")
push_lines | sed -n "$((n + 1))p" | grep -q 'part desktop: 0 element(s) sent' \
  || fail "the push for the expansion sent inventory items: $(push_lines | sed -n "$((n + 1))p")"
[ "$later" -lt 6000 ] || fail "the push for the expansion is $later bytes: the unchanged inventory came again"
pass "push for the expansion without inventory bytes: $later bytes"
wait_until 20 log_has 'page frame "panel" painted' || fail "the page did not paint the panel after the push"
pass "the page painted the panel from the whole state"

# A change to the inventory sends the changed item alone; the page rebuilds
# the rest from what it holds.
change_and_check() {
  local what=$1; shift
  local n parts size line items
  n=$(push_count)
  parts=$(part_count)
  "$@"
  wait_for_push_after "$n" || fail "no push after $what"
  wait_until 10 sh -c "[ \$(grep -ac 'page part desktop version' '$DEBUG_LOG') -gt $parts ]" \
    || fail "the page reported no rebuilt inventory after $what"
  # A change may come in more than one snapshot; the last push is compared.
  sleep 1
  size=$(push_sizes | tail -n1)
  line=$(push_lines | tail -n1)
  echo "$line" | grep -q 'part desktop: [0-9]* element(s) sent, [1-9][0-9]* by reference' \
    || fail "the push after $what referred to nothing: $line"
  [ "$size" -lt $((first / 10)) ] || fail "the push after $what is $size bytes (the first was $first)"
  items=$(page_matches_shell) || fail "after $what the page's inventory is not the shell's"
  pass "push after $what: $size bytes (first: $first); the page's $items items equal the shell's"
}
change_and_check "a file was added" sh -c "printf 'y' >'$HOME/Desktop/added.txt'"
change_and_check "a file was removed" rm "$HOME/Desktop/note 17.txt"
change_and_check "a file was renamed" mv "$HOME/Desktop/note 42.txt" "$HOME/Desktop/moved 42.txt"

if grep -q "page event .* failed" "$DEBUG_LOG"; then fail "a state did not reach the page intact"; fi

# The web process dies: the reloaded page holds nothing, so it gets the whole
# state again without waiting for the next change.
web_pid=$(pgrep -P "$shell_pid" -f WebKitWebProcess | head -n1)
[ -n "$web_pid" ] || fail "no web process under the shell"
parts=$(part_count)
kill -9 "$web_pid"
wait_until 20 log_has 'page reloaded' || fail "the shell did not notice the reloaded page"
wait_until 20 sh -c "[ \$(grep -ac 'page part desktop version' '$DEBUG_LOG') -gt $parts ]" \
  || fail "the reloaded page got no inventory"
items=$(page_matches_shell) || fail "after the reload the page's inventory is not the shell's"
pass "after its web process was killed the reloaded page holds the shell's $items items"
"$CALVENTACTL" quit >/dev/null 2>&1 || true
