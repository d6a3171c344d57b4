#!/usr/bin/env bash
# Renders the page's PNG images from their SVG sources with Debian's Chromium:
# the two 1254 x 1254 originals, and the brand icon at the sizes the page
# draws it (about 48 to 64 CSS pixels), once for ordinary and once for
# double-density screens, so the page never decodes a 1254 px image to show
# 64 px of it. Run after changing an SVG; the PNGs are committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../public/assets"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

render() {
  local svg=$1 png=$2 size=$3
  # Headless Chromium draws small windows oddly: render into a roomy one, crop.
  local window=$((size > 640 ? size : 640))
  cat >"$tmp/page.html" <<HTML
<!doctype html><html><head><style>html,body{margin:0;background:transparent}img{display:block;width:${size}px;height:${size}px}</style></head>
<body><img src="file://$here/$svg"></body></html>
HTML
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --hide-scrollbars \
    --user-data-dir="$tmp/profile" --force-device-scale-factor=1 \
    --default-background-color=00000000 --window-size=${window},${window} \
    --screenshot="$tmp/shot.png" "file://$tmp/page.html" >/dev/null 2>&1
  convert "$tmp/shot.png" -crop "${size}x${size}+0+0" +repage -strip "$out/$png"
  identify "$out/$png"
}

render calventa-app-icon.svg calventa-app-icon.png 1254
render calventa-orb.svg calventa-orb.png 1254
render calventa-app-icon.svg calventa-app-icon-64.png 64
render calventa-app-icon.svg calventa-app-icon-128.png 128
