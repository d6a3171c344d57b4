#!/usr/bin/env bash
# calventactl settings, folders and hotkey on a private HOME: what both
# processes load from the shared files, and the binding parser's answers.
source "$(dirname "$0")/lib.sh"
CONF=$XDG_CONFIG_HOME/Calventa

expect_out() {  # expect_out NAME EXPECTED COMMAND...
  local name=$1 want=$2; shift 2
  local got
  got=$("$@" 2>"$WORK/$name.err") || fail "$name: exit status $? ($(cat "$WORK/$name.err"))"
  [ "$got" = "$want" ] || fail "$name: got
$got
want
$want"
  pass "$name"
}

expect_out "settings without a file" '{
  "uiSizePercent": 100,
  "globalHotkey": "Ctrl+Alt+Space",
  "themeMode": "system",
  "sidebar": {
    "weatherLocation": {
      "query": "New York",
      "name": "New York"
    },
    "newsCategories": [
      "top",
      "technology",
      "ai"
    ]
  }
}' "$CALVENTACTL" settings
[ ! -e "$CONF/settings.json" ] || fail "loading created settings.json"

mkdir -p "$CONF"
printf '%s' '{"uiSizePercent": 10, "globalHotkey": "alt+ctrl+k", "themeMode": " Dark ",
  "sidebar": {"weatherLocation": {"query": "Paris", "name": "", "latitude": 48.85},
  "newsCategories": ["TOP", " top ", "sports", "ai"]}, "unknown": 1}' >"$CONF/settings.json"
expect_out "settings normalised on load" '{
  "uiSizePercent": 50,
  "globalHotkey": "Ctrl+Alt+K",
  "themeMode": "dark",
  "sidebar": {
    "weatherLocation": {
      "query": "Paris",
      "name": "Paris",
      "latitude": 48.85
    },
    "newsCategories": [
      "top",
      "ai"
    ]
  }
}' "$CALVENTACTL" settings

printf '%s' '{"themeMode": "dark", "uiSizePercent": "120"}' >"$CONF/settings.json"
expect_out "a value of the wrong type falls back alone" '{
  "uiSizePercent": 100,
  "globalHotkey": "Ctrl+Alt+Space",
  "themeMode": "dark",
  "sidebar": {
    "weatherLocation": {
      "query": "New York",
      "name": "New York"
    },
    "newsCategories": [
      "top",
      "technology",
      "ai"
    ]
  }
}' "$CALVENTACTL" settings
grep -q '^calventactl: warning: .*uiSizePercent: ' "$WORK/a value of the wrong type falls back alone.err" \
  || fail "no warning naming the key: $(cat "$WORK/a value of the wrong type falls back alone.err")"
pass "the fallback is warned about on stderr"

printf '%s' '{"themeMode": "dark", "uiSizePercent": 120' >"$CONF/settings.json"
expect_out "malformed settings give the fallback record" '{
  "uiSizePercent": 100,
  "globalHotkey": "Ctrl+Alt+Space",
  "themeMode": "system",
  "sidebar": {
    "weatherLocation": {}
  }
}' "$CALVENTACTL" settings

expect_out "folders without a file" '[]' "$CALVENTACTL" folders
[ ! -e "$CONF/app_folders.json" ] || fail "loading created app_folders.json"
printf '%s' '[{"id": "f1", "name": "A & B", "items": [{"path": " /apps/a.desktop ", "name": " A "}],
  "itemPaths": ["/apps/a.desktop", "/apps/b.desktop", ""]}, {"ID": "f1", "NAME": "Twin"}]' \
  >"$CONF/app_folders.json"
expect_out "folders normalised on load" '[
  {
    "id": "f1",
    "name": "A \u0026 B",
    "itemPaths": [
      "/apps/a.desktop",
      "/apps/b.desktop"
    ],
    "items": [
      {
        "path": "/apps/a.desktop",
        "name": "A"
      },
      {
        "path": "/apps/b.desktop"
      }
    ]
  },
  {
    "id": "f1",
    "name": "Twin"
  }
]' "$CALVENTACTL" folders
printf '' >"$CONF/app_folders.json"
if "$CALVENTACTL" folders >"$WORK/folders.out" 2>"$WORK/folders.err"; then
  fail "an empty folder file should not decode"
fi
grep -q "decode app folders: " "$WORK/folders.err" || fail "folders error: $(cat "$WORK/folders.err")"
pass "undecodable folder file is an error"

expect_out "hotkey ctrl + alt + space" '{"binding":"Ctrl+Alt+Space","modifiers":["Ctrl","Alt"],"key":"Space"}' \
  "$CALVENTACTL" hotkey " ctrl + alt + space "
expect_out "hotkey Shift+control+f05" '{"binding":"Ctrl+Shift+F5","modifiers":["Ctrl","Shift"],"key":"F5"}' \
  "$CALVENTACTL" hotkey "Shift+control+f05"
expect_out "hotkey in words" '{"binding":"Alt+PageDown","modifiers":["Alt"],"key":"PageDown"}' \
  "$CALVENTACTL" hotkey alt + pgdn

while IFS='|' read -r input message; do
  status=0
  "$CALVENTACTL" hotkey "$input" >"$WORK/hk.out" 2>"$WORK/hk.err" || status=$?
  [ "$status" -eq 1 ] || fail "hotkey '$input': exit status $status"
  [ ! -s "$WORK/hk.out" ] || fail "hotkey '$input' printed to stdout"
  grep -qF -- "$message" "$WORK/hk.err" || fail "hotkey '$input': $(cat "$WORK/hk.err")"
done <<'CASES'
Win+K|unsupported global hotkey key "Win"
K|global hotkey must include at least one modifier and one key
Ctrl+Shift|global hotkey must include a non-modifier key
K+J|global hotkey can only contain one main key
Ctrl++|global hotkey contains an empty segment
Ctrl+Control+K|global hotkey repeats Ctrl
Ctrl+F25|unsupported global hotkey key "F25"
  |global hotkey cannot be empty
CASES
pass "hotkey errors on standard error with status 1"
