#!/usr/bin/env bash
# State pushes of the real shell: icons travel by address, so the first push
# holds no image bytes, and a push that does not change the inventory does
# not carry it again; the page still gets whole states.
source "$(dirname "$0")/lib.sh"
start_xvfb

for i in $(seq 40); do printf 'x' >"$HOME/Desktop/note $i.txt"; done
mkdir -p "$HOME/Desktop/Projects"

push_sizes() { sed -n 's/.*page event calventa:state delivered to [1-9][0-9]* listener(s) (\([0-9]*\) bytes).*/\1/p' "$DEBUG_LOG"; }

spawn shell "$CALVENTA"
wait_until 30 has_visible_window CalventaShellWindow || fail "no visible CalventaShellWindow"
wait_until 30 sh -c "[ \$(sed -n 's/.*page event calventa:state delivered to [1-9].* (\([0-9]*\) bytes).*/\1/p' '$DEBUG_LOG' | wc -l) -ge 1 ]" \
  || fail "no state reached the page"
first=$(push_sizes | head -n1)
# 41 items are a few hundred bytes each; 40 images as data URIs would be
# hundreds of kilobytes.
[ "$first" -lt 40000 ] || fail "the first push is $first bytes: it carries images"
pass "first push of 41 items: $first bytes"

# Expanded with the pointer inside the window but off the orb, so that the
# hover monitor neither expands first nor folds the panel back.
wait_until 30 log_has 'page frame "orb" painted' || fail "the orb was never painted"
sleep 1
win=$(visible_window_of_class CalventaShellWindow)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 40))
n=$(push_sizes | wc -l)
"$CALVENTACTL" expand >/dev/null || fail "calventactl expand failed"
wait_until 20 sh -c "[ \$(sed -n 's/.*page event calventa:state delivered to [1-9].* (\([0-9]*\) bytes).*/\1/p' '$DEBUG_LOG' | wc -l) -gt $n ]" \
  || fail "no push for the expansion"
later=$(push_sizes | sed -n "$((n + 1))p")
[ "$later" -lt 4000 ] || fail "the push for the expansion is $later bytes: the unchanged inventory came again"
pass "push for the expansion without the inventory: $later bytes"
wait_until 20 log_has 'page frame "panel" painted' || fail "the page did not paint the panel after the push"
pass "the page painted the panel from the whole state"

# A change to the inventory sends it again.
n=$(push_sizes | wc -l)
printf 'y' >"$HOME/Desktop/added.txt"
wait_until 20 sh -c "[ \$(sed -n 's/.*page event calventa:state delivered to [1-9].* (\([0-9]*\) bytes).*/\1/p' '$DEBUG_LOG' | wc -l) -gt $n ]" \
  || fail "no push after a desktop change"
changed=$(push_sizes | tail -n1)
[ "$changed" -gt "$first" ] || fail "the push after a change ($changed bytes) lacks the inventory"
pass "push after a desktop change carries the inventory: $changed bytes"

if grep -q "page event .* failed" "$DEBUG_LOG"; then fail "a state did not reach the page intact"; fi
"$CALVENTACTL" quit >/dev/null 2>&1 || true
