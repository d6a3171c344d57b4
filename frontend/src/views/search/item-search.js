// The one search over the panel's items (desktop files, folders and
// applications, those in launcher folders too): an index built once per
// inventory and language, ranked per keystroke, what was opened lately
// first among equals.
import { createSearchIndex, searchIndex, foldQuery } from './matcher.js';
import { createRecentStore } from './recent.js';
import { sourceLabelKey, categoryLabelKey, deriveCategory } from '../shared/categories.js';
import { sameShownItems } from '../items/item-model.js';

// items, t, locale -> an entry per item: its name, and its path and labels
// (typing a tab's or a place's name finds its items).
function entriesOf(items, t) {
  const entries = [];
  for (const item of items) {
    if (!item || typeof item !== 'object' || typeof item.path !== 'string') continue;
    entries.push({
      key: item.path,
      name: typeof item.name === 'string' ? item.name : '',
      other: [item.path, t(sourceLabelKey(item.source)), t(categoryLabelKey(deriveCategory(item)))].join(' '),
      item
    });
  }
  return entries;
}

// host: { has, call } for the record of recent opens; null keeps it in storage.
export function createItemSearch({ readings, storage, host = null, now = () => Date.now() }) {
  let built = null;
  let lastResult = null;
  const rankingListeners = [];
  const recent = createRecentStore(storage, {
    now,
    host,
    onChange: () => {
      lastResult = null;
      for (const fn of rankingListeners) fn();
    }
  });

  function indexFor(items, t, locale) {
    if (built && built.locale === locale && sameShownItems(built.items, items)) return built.index;
    built = { items, locale, index: createSearchIndex(entriesOf(items, t), readings()) };
    lastResult = null;
    return built.index;
  }

  return {
    // The matching items, best first; null for an empty query.
    search(items, query, t, locale) {
      const q = foldQuery(query);
      if (!q) return null;
      const index = indexFor(Array.isArray(items) ? items : [], t, locale);
      if (lastResult && lastResult.index === index && lastResult.q === q) return lastResult.items;
      const weights = recent.weights();
      const ranked = searchIndex(index, q, { boost: (key) => weights.get(key) || 0 }).map((m) => m.entry.item);
      lastResult = { index, q, items: ranked };
      return ranked;
    },
    // Builds the index now, so that the first key only ranks.
    prepare(items, t, locale) {
      indexFor(Array.isArray(items) ? items : [], t, locale);
    },
    // fn runs when the ranking changed without a query changing (the
    // host's record of recent opens came in).
    onRankingChange(fn) {
      rankingListeners.push(fn);
    },
    opened(item) {
      if (item && typeof item.path === 'string') recent.record(item.path);
      lastResult = null;
    }
  };
}
