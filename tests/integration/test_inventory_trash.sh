#!/usr/bin/env bash
# Deleting an item moves it into the test HOME's trash and the next
# snapshot no longer lists it; paths that are not items are refused.
set -euo pipefail
CTL=$2
source "$(dirname "$0")/../fixtures/desktop/inventory_env.sh"
setup_home

victim=$HOME/Desktop/notes.txt
"$CTL" inventory --no-icons --delete "$victim" > "$work/after.json" || fail "delete failed"
[ ! -e "$victim" ] || fail "the file is still on the desktop"
[ -f "$XDG_DATA_HOME/Trash/files/notes.txt" ] || fail "the file is not in the trash"
grep -q "^Path=.*notes.txt" "$XDG_DATA_HOME/Trash/info/notes.txt.trashinfo" || fail "no trash info"
node -e '
const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
if (s.items.some(i => i.path === process.argv[2])) process.exit(1);
if (!s.items.some(i => i.name === "Report.PDF")) process.exit(1);
' "$work/after.json" "$victim" || fail "the snapshot after the deletion still lists the file"

# Not an item: the file stays where it is.
outside=$HOME/.config/user-dirs.dirs
if "$CTL" inventory --no-icons --delete "$outside" 2>"$work/err.txt"; then fail "deleted a path that is not an item"; fi
grep -q "not an item of the desktop inventory" "$work/err.txt" || fail "unexpected message: $(cat "$work/err.txt")"
[ -f "$outside" ] || fail "a path that is not an item was removed"
if "$CTL" inventory --no-icons --delete "   " 2>"$work/err.txt"; then fail "deleted an empty path"; fi
grep -q "delete desktop item: empty path" "$work/err.txt" || fail "unexpected message: $(cat "$work/err.txt")"
echo "ok"
