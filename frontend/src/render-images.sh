#!/usr/bin/env bash
# Renders the page's two 1254 x 1254 PNG images from their SVG sources with
# Debian's Chromium. Run after changing an SVG; the PNGs are committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../public/assets"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render() {
  local svg=$1 png=$2
  cat >"$tmp/page.html" <<HTML
<!doctype html><html><head><style>html,body{margin:0;background:transparent}img{display:block;width:1254px;height:1254px}</style></head>
<body><img src="file://$here/$svg"></body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --hide-scrollbars \
    --user-data-dir="$tmp/profile" --force-device-scale-factor=1 \
    --default-background-color=00000000 --window-size=1254,1254 \
    --screenshot="$tmp/shot.png" "file://$tmp/page.html" >/dev/null 2>&1
  convert "$tmp/shot.png" -strip "$out/$png"
  identify "$out/$png"
}

render calventa-app-icon.svg calventa-app-icon.png
render calventa-orb.svg calventa-orb.png
