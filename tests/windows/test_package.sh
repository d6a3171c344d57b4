#!/usr/bin/env bash
# The Windows download under Wine (run by scripts/test-windows, which sets up
# the private prefix): scripts/package-windows makes the zip and the
# installer from two stand-in programs; the installer installs silently for
# this user with autostart, and its uninstaller removes all of it silently
# but the user's settings.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
: "${WINEPREFIX:?run through scripts/test-windows}"
work=$(mktemp -d /tmp/calventa-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Stand-ins for the programs: the installer only places them.
printf '#include <stdio.h>\nint main(void) { puts("stand-in"); return 1; }\n' >"$work/stub.c"
x86_64-w64-mingw32-gcc-posix -Os -s -o "$work/calventa.exe" "$work/stub.c"
cp "$work/calventa.exe" "$work/calventactl.exe"
mapfile -t made < <(CALVENTA_WINDOWS_BUILD_DIR=$build bash "$here/scripts/package-windows" --no-build --from "$work")
zipfile=${made[0]}
setup=${made[1]}
[ -f "$zipfile" ] && [ -f "$setup" ] || fail "package-windows made ${made[*]}"
listing=$(unzip -Z1 "$zipfile")
for f in Calventa/calventa.exe Calventa/calventactl.exe Calventa/WebView2Loader.dll Calventa/README.txt \
  Calventa/licenses/WebView2-SDK-LICENSE.txt; do
  grep -qx "$f" <<<"$listing" || fail "$f missing from the zip"
done

winvar() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
local_app=$(winvar LOCALAPPDATA)
roaming=$(winvar APPDATA)
inst=$local_app/Programs/Calventa
menu="$roaming/Microsoft/Windows/Start Menu/Programs/Calventa"
run_value() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Calventa 2>/dev/null | tr -d '\r' || true; }
uninstall_key() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calventa' 2>/dev/null | tr -d '\r' || true; }
has_uninstall_key() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Calventa' >/dev/null 2>&1; }

start=$(date +%s%N)
timeout 120 wine "$setup" /S /AUTOSTART || fail "the installer exited with $?"
echo "installed in $(( ($(date +%s%N) - start) / 1000000 )) ms"
for f in calventa.exe calventactl.exe WebView2Loader.dll uninstall.exe README.txt licenses/WebView2-SDK-LICENSE.txt; do
  [ -f "$inst/$f" ] || fail "$f not installed in $inst"
done
[ -f "$menu/Calventa.lnk" ] || fail "no Start-menu entry for the shell"
[ -f "$menu/Calventa Settings.lnk" ] || fail "no Start-menu entry for the settings"
grep -q 'Programs\\Calventa\\calventa.exe"' <<<"$(run_value)" || fail "autostart not set: $(run_value)"
grep -q 'QuietUninstallString' <<<"$(uninstall_key)" || fail "no uninstall entry"

# The user's settings, which the uninstaller leaves.
mkdir -p "$roaming/Calventa"
echo '{"uiSizePercent":120}' >"$roaming/Calventa/settings.json"

start=$(date +%s%N)
timeout 120 wine "$inst/uninstall.exe" /S || fail "the uninstaller exited with $?"
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 300); do
  [ ! -e "$inst" ] && [ ! -e "$menu" ] && break
  sleep 0.1
done
echo "uninstalled in $(( ($(date +%s%N) - start) / 1000000 )) ms"
[ ! -e "$inst" ] || fail "left behind: $(find "$inst")"
[ ! -e "$menu" ] || fail "Start-menu entries left: $(ls "$menu")"
! has_uninstall_key || fail "uninstall entry left: $(uninstall_key)"
[ -z "$(run_value | grep Calventa || true)" ] || fail "autostart left: $(run_value)"
[ -f "$roaming/Calventa/settings.json" ] || fail "the user's settings were removed"
echo "installer: 1 passed, 0 failed"
