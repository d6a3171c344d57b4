// What the user opened lately and how often, so that equal matches rank the
// habitual one first. Kept small (RECENT_CAP keys); a missing or damaged
// record is a fresh start. The host keeps it in the configuration folder
// (LoadRecentOpens, RecordRecentOpens); a page without those methods keeps
// it in its storage. Pure apart from the host and storage handed in.

export const STORAGE_RECENT_OPENS = 'calventa.recentOpens.v1';
export const RECENT_CAP = 200;

// raw: the stored text, or the list itself. Anything unreadable gives an empty list.
export function parseRecent(raw) {
  let parsed = raw;
  if (typeof raw === 'string') {
    if (raw === '') return [];
    try {
      parsed = JSON.parse(raw);
    } catch (err) {
      return [];
    }
  }
  if (!Array.isArray(parsed)) return [];
  const seen = new Set();
  const list = [];
  for (const row of parsed) {
    if (!row || typeof row !== 'object' || typeof row.key !== 'string' || row.key === '' || seen.has(row.key)) continue;
    const count = Number.isFinite(row.count) && row.count > 0 ? Math.min(Math.floor(row.count), 1e6) : 1;
    const last = Number.isFinite(row.last) && row.last > 0 ? row.last : 0;
    seen.add(row.key);
    list.push({ key: row.key, count, last });
    if (list.length >= RECENT_CAP) break;
  }
  return list;
}

// A new list with key opened at now: most recent first, capped.
export function recordOpen(list, key, now) {
  const old = list.find((row) => row.key === key);
  const rest = list.filter((row) => row.key !== key);
  return [{ key, count: (old ? old.count : 0) + 1, last: now }, ...rest].slice(0, RECENT_CAP);
}

// opens merged into list as the host merges them: counts add up, the later
// time stays; most recent first, capped.
export function mergeOpens(list, opens) {
  const byKey = new Map(list.map((row) => [row.key, Object.assign({}, row)]));
  for (const row of opens) {
    const old = byKey.get(row.key);
    byKey.set(row.key, old
      ? { key: row.key, count: Math.min(old.count + row.count, 1e6), last: Math.max(old.last, row.last) }
      : Object.assign({}, row));
  }
  return Array.from(byKey.values()).sort((a, b) => b.last - a.last).slice(0, RECENT_CAP);
}

const DAY_MS = 24 * 3600 * 1000;

// key -> weight: opens count, fading with the days since the last one.
export function recentWeights(list, now) {
  const weights = new Map();
  for (const row of list) {
    const days = Math.max(0, (now - row.last) / DAY_MS);
    weights.set(row.key, row.count / (1 + days));
  }
  return weights;
}

// The record on the host when it has the two methods, else on a storage
// (getItem/setItem). The host's record is asked for on the first use and
// onChange runs once it is in; a record the page kept before is handed to the
// host once and then removed. Failures to read or write lose the ranking
// only, never the open.
export function createRecentStore(storage, { now = () => Date.now(), log = console, host = null, onChange = () => {} } = {}) {
  const onHost = Boolean(host && host.has('LoadRecentOpens') && host.has('RecordRecentOpens'));
  let list = null;
  let weights = null;
  // Opens made while the host's record is on its way.
  let early = [];

  function fromHost() {
    list = [];
    Promise.resolve()
      .then(() => host.call('LoadRecentOpens'))
      .then((stored) => {
        list = mergeOpens(parseRecent(stored), early);
        early = null;
        migrate();
      }, (err) => {
        log.error('Loading recent opens failed:', err);
        early = null;
      })
      .then(() => {
        weights = null;
        onChange();
      });
  }

  function migrate() {
    let old = [];
    try {
      old = parseRecent(storage.getItem(STORAGE_RECENT_OPENS));
    } catch (err) {
      return;
    }
    if (old.length === 0) return;
    list = mergeOpens(list, old);
    host.call('RecordRecentOpens', old).then(() => {
      try {
        storage.removeItem(STORAGE_RECENT_OPENS);
      } catch (err) {
        log.error('Removing the page\'s recent opens failed:', err);
      }
    }, (err) => log.error('Moving recent opens to the host failed:', err));
  }

  const load = () => {
    if (list) return list;
    if (onHost) {
      fromHost();
      return list;
    }
    try {
      list = parseRecent(storage.getItem(STORAGE_RECENT_OPENS));
    } catch (err) {
      list = [];
    }
    return list;
  };
  return {
    record(key) {
      if (typeof key !== 'string' || key === '') return;
      const at = now();
      list = recordOpen(load(), key, at);
      weights = null;
      if (onHost) {
        if (early) early = recordOpen(early, key, at);
        host.call('RecordRecentOpens', [{ key, count: 1, last: at }])
          .catch((err) => log.error('Saving recent opens failed:', err));
        return;
      }
      try {
        storage.setItem(STORAGE_RECENT_OPENS, JSON.stringify(list));
      } catch (err) {
        log.error('Saving recent opens failed:', err);
      }
    },
    weights() {
      if (!weights) weights = recentWeights(load(), now());
      return weights;
    }
  };
}
