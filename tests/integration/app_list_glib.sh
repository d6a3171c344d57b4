#!/usr/bin/env bash
# The inventory's applications against GLib's own list of what a menu shows
# (g_app_info_get_all filtered by g_app_info_should_show).
#
#   app_list_glib.sh CALVENTACTL GLIB_APP_LIST            the test
#   app_list_glib.sh CALVENTACTL GLIB_APP_LIST --system   this machine
#
# The test writes a private data folder of entries; the only differences
# allowed are the help pages and uninstallers the inventory leaves out and
# the links GLib does not list. --system compares on XDG_DATA_DIRS=/usr/share
# (with an empty private home) and prints the differences.
set -euo pipefail
CTL=$1
GLIB=$2
MODE=${3:-test}

base=$(cd "$(dirname "$CTL")" && pwd)
work=$(mktemp -d "$base/app-list-glib.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=disabled: LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
mkdir -p "$HOME/Desktop" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# compare LABEL GLIB_ONLY OURS_ONLY: the desktop file IDs expected only in
# GLib's list and only in the inventory's ("-" to print instead of check).
compare() {
  "$CTL" inventory --no-icons > "$work/ours.json" || fail "$1: inventory failed"
  "$GLIB" > "$work/glib.tsv" || fail "$1: glib_app_list failed"
  node - "$work/ours.json" "$work/glib.tsv" "$@" <<'JS'
const fs = require('fs');
const [oursFile, glibFile, label, wantGlibOnly, wantOursOnly] = process.argv.slice(2);
const roots = [process.env.XDG_DATA_HOME, ...(process.env.XDG_DATA_DIRS || '').split(':')]
  .filter(Boolean).map(d => d.replace(/\/+$/, '') + '/applications/');
const idOf = p => {
  const root = roots.find(r => p.startsWith(r));
  return root ? p.slice(root.length).replace(/\//g, '-') : null;
};
const ours = JSON.parse(fs.readFileSync(oursFile, 'utf8')).items
  .filter(i => i.category === 'application' && idOf(i.path) !== null)
  .map(i => ({id: idOf(i.path), name: i.name}));
const glib = fs.readFileSync(glibFile, 'utf8').split('\n').filter(Boolean)
  .map(l => l.split('\t')).map(([path, name]) => ({id: idOf(path) ?? path, name}));
const oursIds = new Set(ours.map(a => a.id)), glibIds = new Set(glib.map(a => a.id));
const oursNames = new Set(ours.map(a => a.name));
// The inventory lists one tile per name; a same-named copy is merged, not lost.
const merged = glib.filter(a => !oursIds.has(a.id) && oursNames.has(a.name));
const glibOnly = glib.filter(a => !oursIds.has(a.id) && !oursNames.has(a.name));
const oursOnly = ours.filter(a => !glibIds.has(a.id));
const show = list => list.map(a => `${a.id} (${a.name})`).sort();
console.log(`${label}: GLib lists ${glib.length}, the inventory ${ours.length}`);
for (const [title, list] of [['GLib lists, the inventory leaves out', glibOnly],
                             ['the inventory lists, GLib leaves out', oursOnly],
                             ['merged with a same-named entry', merged]])
  for (const line of show(list)) console.log(`  ${title}: ${line}`);
// Exit codes set, not forced: a forced exit can cut the printed lines short.
if (wantGlibOnly === '-') {
  for (const line of show(ours.filter(a => glibIds.has(a.id)))) console.log(`  both list: ${line}`);
} else {
  const same = (list, want) => JSON.stringify(list.map(a => a.id).sort()) ===
    JSON.stringify(want.split(' ').filter(Boolean).sort());
  process.exitCode = same(glibOnly, wantGlibOnly) && same(oursOnly, wantOursOnly) &&
    merged.length === 0 ? 0 : 1;
}
JS
}

if [ "$MODE" = "--system" ]; then
  export XDG_DATA_DIRS=/usr/share
  compare "this machine, XDG_CURRENT_DESKTOP=${XDG_CURRENT_DESKTOP:-}" - -
  exit 0
fi

# entry DIR FILE LINES...: a desktop entry, one key per argument.
entry() {
  local dir=$1 file=$2
  shift 2
  mkdir -p "$(dirname "$dir/$file")"
  printf '[Desktop Entry]\n' > "$dir/$file"
  printf '%s\n' "$@" >> "$dir/$file"
}

sys=$work/system/applications
usr=$XDG_DATA_HOME/applications
bin=$work/bin
mkdir -p "$bin"
for p in foo calventa-test-tool; do
  printf '#!/bin/sh\n' > "$bin/$p"
  chmod 755 "$bin/$p"
done
export PATH=$bin:$PATH XDG_DATA_DIRS=$work/system XDG_CURRENT_DESKTOP=GNOME

A=Type=Application
entry "$sys" settings.desktop $A Name=Settings Icon=preferences-system Exec=calventa-test-tool \
  "Categories=GNOME;GTK;Settings;DesktopSettings;"
entry "$sys" foo.desktop $A Name=Foo "Exec=foo --preferences" Icon=preferences-desktop-foo \
  "Comment=Change the preferences of Foo"
entry "$sys" keyboard.desktop $A "Name=Keyboard Preferences" "Exec=calventa-test-tool --keyboard"
entry "$sys" viewer.desktop $A "Name=Document Viewer" "Name[zh_CN]=文档查看器" \
  "GenericName[zh_CN]=文档查看器" "Exec=calventa-test-tool %U" "Categories=Office;Viewer;"
entry "$sys" papers.desktop $A Name=Papers "GenericName=Reference Manager" Exec=calventa-test-tool
entry "$sys" python3.12-doc.desktop $A "Name=Python 3.12 Manuals" \
  "Exec=calventa-test-tool /usr/share/doc/python3.12/html/index"
entry "$sys" uninstall-foo.desktop $A "Name=Uninstall Foo" "Exec=foo --uninstall"
entry "$sys" help.desktop $A Name=Handbook "GenericName=Help Browser" "Exec=calventa-test-tool %U" \
  "Categories=GNOME;GTK;Core;Documentation;"
entry "$sys" help-pages.desktop $A "Name=Foo Pages" "Name[zh_CN]=帮助文档" Exec=calventa-test-tool
entry "$sys" user-manual.desktop $A "Name=Foo Book" "Name[zh_CN]=用户手册" Exec=calventa-test-tool
entry "$sys" stale.desktop $A "Name=Stale Tool" "Exec=calventa-test-missing-program %f"
entry "$sys" gone.desktop $A "Name=Gone Tool" "Exec=/opt/calventa-test-gone/bin/gone --run"
entry "$sys" tryexec.desktop $A "Name=Try Tool" Exec=foo TryExec=calventa-test-missing-program
entry "$sys" nodisplay.desktop $A "Name=Background Service" Exec=foo NoDisplay=true
entry "$sys" kde-only.desktop $A "Name=KDE Only" Exec=foo "OnlyShowIn=KDE;"
entry "$sys" gnome-only.desktop $A "Name=GNOME Only" Exec=foo "OnlyShowIn=X-Cinnamon;GNOME;"
entry "$sys" not-gnome.desktop $A "Name=Not GNOME" Exec=foo "NotShowIn=XFCE;GNOME;"
entry "$sys" vendor/sub/tool.desktop $A "Name=Vendor Tool" Exec=foo
entry "$sys" no-type.desktop "Name=No Type" Exec=foo
entry "$sys" folder.desktop Type=Directory "Name=A Folder"
entry "$sys" link.desktop Type=Link "Name=Foo Online" URL=https://example.invalid/
entry "$sys" deleted.desktop $A "Name=Deleted" Exec=foo
entry "$usr" deleted.desktop $A "Name=Deleted" Exec=foo Hidden=true
entry "$sys" renamed.desktop $A "Name=Old Name" Exec=foo
entry "$usr" renamed.desktop $A "Name=New Name" Exec=foo
entry "$usr" mine.desktop $A "Name=My Script" "Exec=$bin/foo --mine"

LANGUAGE=en compare "private entries, English" \
  "python3.12-doc.desktop uninstall-foo.desktop help.desktop" "link.desktop" ||
  fail "the inventory's list differs from GLib's beyond help pages, uninstallers and links"
LANGUAGE=zh_CN compare "private entries, zh_CN" \
  "python3.12-doc.desktop uninstall-foo.desktop help.desktop help-pages.desktop user-manual.desktop" \
  "link.desktop" ||
  fail "the inventory's list differs from GLib's beyond help pages, uninstallers and links"
echo "ok"
