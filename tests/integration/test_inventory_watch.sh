#!/usr/bin/env bash
# Twenty files created 50 ms apart on the desktop are coalesced into a
# rescan about 180 ms after the last of them. The exact one-rescan timing is
# checked on a fake clock in the unit tests; on a loaded machine a pause
# between two files can pass the debounce, so a few rescans are allowed here.
set -euo pipefail
CTL=$2
source "$(dirname "$0")/../fixtures/desktop/inventory_env.sh"
setup_home

out=$work/watch.jsonl
# Long enough that a slow burst on a busy machine still ends inside the watch.
"$CTL" inventory --no-icons --watch 10000 > "$out" &
pid=$!
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
[ -s "$out" ] || fail "no first snapshot"
sleep 0.3

for i in $(seq -w 1 20); do
  last=$(date +%s%3N)
  : > "$HOME/Desktop/burst-$i.txt"
  sleep 0.05
done
wait "$pid" || fail "inventory --watch failed"

node - "$out" "$last" <<'JS' || fail "the burst did not give one timely rescan"
const fs = require('fs');
const [file, last] = process.argv.slice(2);
const lines = fs.readFileSync(file, 'utf8').trim().split('\n').map(l => JSON.parse(l));
let ok = lines.length >= 2 && lines.length <= 6;
if (!ok) console.error(`${lines.length} snapshots:`, lines.map(l => l.unixMs - last));
const rescan = lines[lines.length - 1];
const delay = rescan.unixMs - Number(last);
// The debounce is 180 ms; the scan itself and a busy machine add a little.
if (delay < 160 || delay > 3000) { console.error('rescan after', delay, 'ms'); ok = false; }
const burst = rescan.snapshot.items.filter(i => i.name.startsWith('burst-')).length;
if (burst !== 20) { console.error('burst files listed:', burst); ok = false; }
if (!rescan.snapshot.watching || !rescan.snapshot.ready) { console.error('not watching/ready'); ok = false; }
console.log(lines.length - 1, 'rescan(s); the last', delay, 'ms after the last file');
process.exit(ok ? 0 : 1);
JS
echo "ok"
