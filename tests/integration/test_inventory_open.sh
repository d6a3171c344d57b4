#!/usr/bin/env bash
# Opening a file runs the handler registered for its type in the test HOME;
# a launcher on the desktop runs only once it is executable.
set -euo pipefail
CTL=$2
source "$(dirname "$0")/../fixtures/desktop/inventory_env.sh"
setup_home
# The MIME database is a system one.
export XDG_DATA_DIRS=$HOME/system:/usr/share

mkdir -p "$HOME/bin"
cat > "$HOME/bin/record-open" <<SH
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >> "$HOME/opened.log"; done
SH
chmod +x "$HOME/bin/record-open"
cat > "$XDG_DATA_HOME/applications/recorder.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$HOME/bin/record-open %f
MimeType=text/plain;
DESKTOP
cat > "$XDG_CONFIG_HOME/mimeapps.list" <<'LIST'
[Default Applications]
text/plain=recorder.desktop
LIST

wait_for() {
  for _ in $(seq 100); do
    [ -f "$1" ] && grep -qF "$2" "$1" && return 0
    sleep 0.05
  done
  return 1
}

target="$HOME/Desktop/notes.txt"
"$CTL" inventory --no-icons --open "$target" || fail "open failed"
wait_for "$HOME/opened.log" "$target" || fail "the registered handler did not get $target"

launcher=$HOME/Desktop/marker.desktop
cat > "$launcher" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Marker
Exec=$HOME/bin/record-open launched-from-desktop
DESKTOP
chmod 644 "$launcher"
if "$CTL" inventory --no-icons --open "$launcher" 2>"$work/err.txt"; then fail "an untrusted launcher ran"; fi
grep -q "not marked as trusted" "$work/err.txt" || fail "unexpected message: $(cat "$work/err.txt")"
chmod 755 "$launcher"
"$CTL" inventory --no-icons --open "$launcher" || fail "the trusted launcher did not start"
wait_for "$HOME/opened.log" "launched-from-desktop" || fail "the launcher's command did not run"

if "$CTL" inventory --no-icons --open "$HOME/.config/mimeapps.list" 2>/dev/null; then
  fail "opened a path that is not an item"
fi
echo "ok"
