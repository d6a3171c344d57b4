#!/usr/bin/env bash
# The orb's ellipse as the X server shows it: the helper puts a red 200-pixel
# tool window at (100, 100) clipped by the backend to its inscribed ellipse;
# a screenshot of the root window must be red inside the ellipse and not in
# the corners the region cuts away. Then the scale at 96 and 144 DPI (the
# prefix's LogPixels, put back afterwards).
# Runs under scripts/test-windows (WINEPREFIX, DISPLAY). Argument: the helper.
set -euo pipefail
helper=$1
work=$(mktemp -d /tmp/calventa-orb.XXXXXX)
cleanup() {
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the orb; report is what it said once drawn; it stays until "done".
start_orb() {
  rm -f "$work/ready" "$work/done"
  wine "$helper" orb "Z:${work//\//\\}" >"$work/log" 2>&1 &
  orb=$!
  for _ in $(seq 300); do [ -f "$work/ready" ] && break; sleep 0.1; done
  [ -f "$work/ready" ] || { echo "orb never got ready"; cat "$work/log"; exit 1; }
  report=$(tr -d '\r' <"$work/ready")
}
stop_orb() {
  touch "$work/done"
  wait "$orb"
}

# 96 DPI is the prefix's default.
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
status=0
start_orb
echo "orb: $report"
case $report in *"tool=ok region=ok scale=1.000000"*) ;; *) echo "FAIL: 96 DPI report"; status=1 ;; esac
import -window root "$work/shot.png"
stop_orb
pixel() { convert "$work/shot.png" -format "%[pixel:p{$1}]" info:; }
# Inside: the centre and just within the ellipse at its top, left, bottom, right.
for p in 200,200 200,103 103,200 200,296 296,200; do
  got=$(pixel "$p")
  [ "$got" = "srgb(255,0,0)" ] || { echo "FAIL: $p inside the ellipse is $got"; status=1; }
done
# The window's corners outside the ellipse, and a point beside the window.
for p in 104,104 295,104 104,295 295,295 90,90; do
  got=$(pixel "$p")
  [ "$got" != "srgb(255,0,0)" ] || { echo "FAIL: $p outside the ellipse is red"; status=1; }
done

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start_orb
stop_orb
echo "orb at LogPixels 144: $report"
case $report in *"scale=1.500000"*) ;; *) echo "FAIL: 144 DPI report"; status=1 ;; esac
exit $status
