#!/usr/bin/env bash
# The global hotkey delivered by the X server: the helper registers Ctrl+Alt+K
# through the backend inside a Wine virtual desktop of its own (a Wine window
# only gets keys while one has the focus, which a virtual desktop keeps),
# xdotool presses it, the helper writes what arrived.
# Runs under scripts/test-windows (WINEPREFIX, DISPLAY). Argument: the helper.
set -euo pipefail
helper=$1
work=$(mktemp -d /tmp/calventa-hotkey.XXXXXX)
desk=
cleanup() {
  if [ -n "$desk" ]; then kill "$desk" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

name=calventa_hotkey_$$
wine explorer "/desktop=$name,640x480" "$helper" hotkey-window "Z:${work//\//\\}" >"$work/log" 2>&1 &
desk=$!
for _ in $(seq 150); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "helper never got ready"; cat "$work/log"; exit 1; }

win=$(xdotool search --name "^$name - Wine desktop\$" | head -n1)
[ -n "$win" ] || { echo "no virtual desktop window"; exit 1; }
xdotool mousemove --window "$win" 100 100
xdotool windowfocus --sync "$win"
xdotool key ctrl+alt+k
for _ in $(seq 100); do [ -f "$work/result" ] && break; sleep 0.1; done
result=$(tr -d '\r' <"$work/result" 2>/dev/null || echo "no result")
echo "helper: $result"
[ "$result" = triggered ]
