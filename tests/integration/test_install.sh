#!/usr/bin/env bash
# cmake --install into a private prefix (with a space in it): the tree, the
# menu entries and metadata as the distribution checkers see them, and the
# installed program started through its menu entry's Exec.
source "$(dirname "$0")/lib.sh"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(dirname "$CALVENTA")
APP_ID=app.calventa.Calventa
PREFIX="$WORK/pre fix"

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.out" 2>&1 || fail "cmake --install failed"
pass "cmake --install"

# The tree.
for f in bin/calventa bin/calventactl; do
  [ -x "$PREFIX/$f" ] || fail "$f missing or not executable"
done
for f in share/applications/$APP_ID.desktop share/applications/$APP_ID.Settings.desktop \
         share/metainfo/$APP_ID.metainfo.xml share/icons/hicolor/scalable/apps/$APP_ID.svg \
         share/man/man1/calventa.1.gz share/man/man1/calventactl.1.gz; do
  [ -s "$PREFIX/$f" ] || fail "$f missing"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png=$PREFIX/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
  file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" \
    || fail "icon ${size}x${size}: $(file "$png")"
done
extra=$(cd "$PREFIX" && find . -type f | sort | grep -v -E \
  "^\./(bin/calventa|bin/calventactl|share/applications/$APP_ID(\.Settings)?\.desktop|share/metainfo/$APP_ID\.metainfo\.xml|share/icons/hicolor/([0-9]+x[0-9]+/apps/$APP_ID\.png|scalable/apps/$APP_ID\.svg)|share/man/man1/calventa(ctl)?\.1\.gz)$" || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"
pass "installed tree"

# The checkers a distribution runs.
desktop-file-validate "$PREFIX/share/applications/$APP_ID.desktop" \
  "$PREFIX/share/applications/$APP_ID.Settings.desktop" >"$WORK/validate.out" 2>&1 \
  || fail "desktop-file-validate: $(cat "$WORK/validate.out")"
[ ! -s "$WORK/validate.out" ] || fail "desktop-file-validate warns: $(cat "$WORK/validate.out")"
pass "desktop-file-validate on both entries"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/appstream.out" 2>&1 \
  || fail "appstreamcli validate: $(cat "$WORK/appstream.out")"
pass "appstreamcli validate --no-net"

# What the entries and the metadata say matches the program.
key() { sed -n "s/^$2=//p" "$PREFIX/share/applications/$1" | head -n1; }
class_const() { sed -n "s/.*$1 = \"\\([^\"]*\\)\".*/\\1/p" "$SRC/src/app/app.h"; }
shell_class=$(class_const kShellWindowClass)
settings_class=$(class_const kSettingsWindowClass)
[ -n "$shell_class" ] && [ -n "$settings_class" ] || fail "window classes not found in src/app/app.h"
[ "$(key $APP_ID.desktop StartupWMClass)" = "$shell_class" ] || fail "shell StartupWMClass is not $shell_class"
[ "$(key $APP_ID.Settings.desktop StartupWMClass)" = "$settings_class" ] \
  || fail "settings StartupWMClass is not $settings_class"
[ "$(key $APP_ID.desktop Exec)" = "\"$PREFIX/bin/calventa\"" ] || fail "shell Exec: $(key $APP_ID.desktop Exec)"
[ "$(key $APP_ID.Settings.desktop Exec)" = "\"$PREFIX/bin/calventa\" settings" ] \
  || fail "settings Exec: $(key $APP_ID.Settings.desktop Exec)"
for e in $APP_ID.desktop $APP_ID.Settings.desktop; do
  [ "$(key $e Icon)" = "$APP_ID" ] || fail "$e: Icon is not $APP_ID"
  for k in 'Name\[zh_CN\]' 'GenericName\[zh_CN\]' 'Comment\[zh_CN\]' 'Keywords\[zh_CN\]' GenericName Comment Keywords Categories; do
    [ -n "$(key $e "$k")" ] || fail "$e: no $k"
  done
done
grep -q "^Categories=.*Settings;" "$PREFIX/share/applications/$APP_ID.Settings.desktop" \
  || fail "the settings entry is not in the Settings category"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" \
  || fail "metainfo has no release $version"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" \
  || fail "metainfo does not launch $APP_ID.desktop"
url=$(sed -n 's/.*kProductURL = "\([^"]*\)".*/\1/p' "$SRC/src/sidebar/http.h")
grep -q "<url type=\"homepage\">$url</url>" "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" \
  || fail "metainfo homepage is not $url"
pass "entries and metadata match the program"

# The manual page documents every command calventactl lists.
"$PREFIX/bin/calventactl" --help | sed -n 's/^  \([a-z]*\).*/\1/p' >"$WORK/commands"
[ -s "$WORK/commands" ] || fail "calventactl --help lists no commands"
while read -r c; do
  zcat "$PREFIX/share/man/man1/calventactl.1.gz" | grep -qE "^\.B (.*[^a-z])?$c\b" || fail "calventactl.1 lacks $c"
done <"$WORK/commands"
MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man1/calventactl.1.gz" >/dev/null 2>"$WORK/man.err"
[ ! -s "$WORK/man.err" ] || fail "man warns: $(cat "$WORK/man.err")"
pass "calventactl.1 covers $(wc -l <"$WORK/commands") commands"

# The installed program, started the way a menu starts it.
start_xvfb
gio launch "$PREFIX/share/applications/$APP_ID.desktop" >"$WORK/launch.out" 2>&1 || fail "gio launch failed"
win=$(await_window 30 "$shell_class") || fail "no $shell_class window from the menu entry"
shell_pid=$(xdotool getwindowpid "$win")
_pids+=("$shell_pid")
[ "$(readlink "/proc/$shell_pid/exe")" = "$PREFIX/bin/calventa" ] || fail "the window is not the installed program's"
pass "menu entry's Exec started the installed calventa"

# The installed program finds itself where it was installed: the settings
# process it starts (and the autostart entry it writes) name that path.
"$PREFIX/bin/calventactl" settings open || fail "calventactl settings open failed"
settings_win=$(await_window 30 "$settings_class") || fail "no settings window"
settings_pid=$(xdotool getwindowpid "$settings_win")
_pids+=("$settings_pid")
argv0=$(tr '\0' '\n' <"/proc/$settings_pid/cmdline" | head -n1)
[ "$argv0" = "$PREFIX/bin/calventa" ] || fail "settings started as $argv0"
pass "the installed shell starts its settings process from $PREFIX/bin/calventa"

"$PREFIX/bin/calventactl" quit || fail "calventactl quit failed"
wait_until 15 process_gone "$shell_pid" || fail "the shell did not end on quit"
wait_until 15 process_gone "$settings_pid" || fail "the settings process did not end on quit"
pass "quit"
