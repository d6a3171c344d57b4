#!/usr/bin/env bash
# calventactl inventory on the fixture HOME: the expected items in order,
# real themed icons as 64 x 64 PNG images (a screen scale of 1) that are not
# blank, and a photo shown by its thumbnail from the shared cache.
set -euo pipefail
CTL=$2
source "$(dirname "$0")/../fixtures/desktop/inventory_env.sh"
setup_home
touch -d '2024-01-01 10:00:10' "$HOME/Desktop/Report.PDF"
touch -d '2024-01-01 10:00:20' "$HOME/public/Desktop/shared.txt"
touch -d '2024-01-01 10:00:30' "$HOME/Desktop/notes.txt"

"$CTL" inventory --no-icons > "$work/plain.json" || fail "inventory --no-icons failed"
node - "$work/plain.json" "$HOME" <<'JS' || fail "unexpected inventory"
const fs = require('fs');
const [file, home] = process.argv.slice(2);
const s = JSON.parse(fs.readFileSync(file, 'utf8'));
const rows = s.items.map(i => `${i.name}|${i.source}|${i.kind}|${i.category}`);
const expected = [
  'Calculator|start_pinned|application|application',
  'Chrome|start_pinned|application|application',
  'Four Levels Down|start_pinned|application|application',
  'Python 3.11|start_pinned|application|application',
  'Python 3.12|start_pinned|application|application',
  'Shared Tool|start_pinned|application|application',
  'Text Editor|user|application|application',
  'photos.zip|user|folder|folder',
  'Projects|user|folder|folder',
  'notes.txt|user|file|document',
  'shared.txt|public|file|document',
  'Report.PDF|user|file|document',
  'photo.png|user|file|image',
  'backup.zip|user|file|archive',
  'song.mp3|user|file|other',
];
let ok = JSON.stringify(rows) === JSON.stringify(expected);
if (!ok) console.error('got', rows);
const want = {ready: true, watching: false, error: '',
              userDesktopPath: home + '/Desktop', publicDesktopPath: home + '/public/Desktop'};
for (const [k, v] of Object.entries(want)) {
  if (s[k] !== v) { console.error(`${k}: ${JSON.stringify(s[k])}`); ok = false; }
}
if (!/^\d\d:\d\d:\d\d$/.test(s.lastUpdatedLabel)) { console.error('label', s.lastUpdatedLabel); ok = false; }
const keys = Object.keys(s.items.find(i => i.name === 'notes.txt'));
if (keys.join() !== 'id,name,path,pathURI,classifierText,source,kind,category,extension,isDirectory,modifiedUnix,iconDataURI') {
  console.error('keys', keys); ok = false;
}
if (s.items.some(i => i.iconDataURI !== '')) { console.error('icons with --no-icons'); ok = false; }
process.exit(ok ? 0 : 1);
JS

# A real photo beside the fixture's photo.png, which is text.
convert -size 300x200 xc:'#2080c0' "$HOME/Desktop/sunset.png"
# Themes and the MIME database live in the system data folders.
XDG_DATA_DIRS=$HOME/system:/usr/share "$CTL" inventory > "$work/icons.json" || fail "inventory failed"
node - "$work/icons.json" <<'JS' || fail "icons are not 64 x 64 non-blank PNG images"
const fs = require('fs');
const zlib = require('zlib');
const s = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const prefix = 'data:image/png;base64,';
let ok = s.items.length > 0;
for (const item of s.items) {
  if (!item.iconDataURI.startsWith(prefix)) { console.error('no icon:', item.name); ok = false; continue; }
  const png = Buffer.from(item.iconDataURI.slice(prefix.length), 'base64');
  if (png.readUInt32BE(0) !== 0x89504e47) { console.error('not a PNG:', item.name); ok = false; continue; }
  let pos = 8, width = 0, height = 0, type = -1;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), kind = png.toString('ascii', pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); type = data[9]; }
    if (kind === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4 + 1;
  let painted = 0;
  for (let y = 0; y < height; y++)
    for (let x = 1; x < stride; x++) if (raw[y * stride + x] !== 0) painted++;
  if (width !== 64 || height !== 64 || type !== 6 || raw.length !== stride * height ||
      (painted < 60 && item.name !== 'sunset.png')) {  // one flat colour, checked below
    console.error(item.name, width, height, type, painted); ok = false;
  }
}
process.exit(ok ? 0 : 1);
JS

# The photo shows its own picture, made on the way and kept in the shared
# thumbnail cache under the MD5 of its URI; the text named photo.png keeps
# the type's icon and is recorded as failed.
icon=$(node -e 'const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  process.stdout.write(s.items.find(i => i.name === "sunset.png").iconDataURI)' "$work/icons.json")
rgb=$(convert "inline:$icon" -format '%[fx:round(255*p{32,32}.r)],%[fx:round(255*p{32,32}.g)],%[fx:round(255*p{32,32}.b)]' info:)
[ "$rgb" = "32,128,192" ] || fail "the photo's icon is not its picture: $rgb"
uri=$(node -e 'process.stdout.write(require("url").pathToFileURL(process.argv[1]).href)' "$HOME/Desktop/sunset.png")
thumb=$XDG_CACHE_HOME/thumbnails/normal/$(printf '%s' "$uri" | md5sum | cut -d' ' -f1).png
[ -f "$thumb" ] || fail "no thumbnail at $thumb"
got=$(identify -format '%[Thumb::URI] %[Thumb::MTime]' "$thumb")
[ "$got" = "$uri $(stat -c %Y "$HOME/Desktop/sunset.png")" ] || fail "thumbnail says $got"
bad_uri=$(node -e 'process.stdout.write(require("url").pathToFileURL(process.argv[1]).href)' "$HOME/Desktop/photo.png")
[ -f "$XDG_CACHE_HOME/thumbnails/fail/calventa/$(printf '%s' "$bad_uri" | md5sum | cut -d' ' -f1).png" ] ||
  fail "the text named photo.png was not recorded as failed"

# Unknown arguments are refused.
if "$CTL" inventory --bogus 2>/dev/null; then fail "an unknown argument was accepted"; fi
echo "ok"
