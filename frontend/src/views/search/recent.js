// What the user opened lately and how often, so that equal matches rank the
// habitual one first. Kept small (RECENT_CAP keys); a missing or damaged
// record is a fresh start. Pure apart from the storage handed in.

export const STORAGE_RECENT_OPENS = 'calventa.recentOpens.v1';
export const RECENT_CAP = 200;

// raw: the stored text. Anything unreadable gives an empty list.
export function parseRecent(raw) {
  if (typeof raw !== 'string' || raw === '') return [];
  let parsed;
  try {
    parsed = JSON.parse(raw);
  } catch (err) {
    return [];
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

// The record on a storage (getItem/setItem); failures to read or write
// lose the ranking only, never the open.
export function createRecentStore(storage, { now = () => Date.now(), log = console } = {}) {
  let list = null;
  const load = () => {
    if (list) return list;
    try {
      list = parseRecent(storage.getItem(STORAGE_RECENT_OPENS));
    } catch (err) {
      list = [];
    }
    return list;
  };
  let weights = null;
  return {
    record(key) {
      if (typeof key !== 'string' || key === '') return;
      list = recordOpen(load(), key, now());
      weights = null;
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
