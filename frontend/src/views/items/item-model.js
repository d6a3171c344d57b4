// What the item column shows, computed without the DOM: the items grouped by
// derived category (one pass, list order kept), the tab counts, the tab bar's
// marks, and the sections of the tab content and of the search results.
import { TAB_ORDER, deriveCategory, matchesFilter, categoryLabelKey } from '../shared/categories.js';

// Applications first: they have no tab, so the search is where they show.
export const SEARCH_ORDER = ['application', ...TAB_ORDER];

export function resolveActiveTab(tab) {
  return TAB_ORDER.includes(tab) ? tab : 'folder';
}

// f is already normalized; t gives the active language's labels.
export function groupItems(items, f, t) {
  const groups = new Map(SEARCH_ORDER.map((key) => [key, []]));
  for (const item of Array.isArray(items) ? items : []) {
    if (!item || typeof item !== 'object') continue;
    if (f && !matchesFilter(item, f, t)) continue;
    groups.get(deriveCategory(item)).push(item);
  }
  return groups;
}

// ranked: the matching items, best first. Each group keeps that order, and
// the search lists its sections in the order of their best item.
export function groupRankedItems(ranked) {
  const groups = new Map(SEARCH_ORDER.map((key) => [key, []]));
  const order = [];
  for (const item of ranked) {
    const key = deriveCategory(item);
    const group = groups.get(key);
    if (group.length === 0) order.push(key);
    group.push(item);
  }
  groups.rankOrder = order;
  return groups;
}

// Applications never count: they are not in a tab.
export function tabCounts(groups) {
  const counts = {};
  for (const key of TAB_ORDER) counts[key] = groups.get(key).length;
  return counts;
}

// Without a filter the active tab is marked; with one, no tab is active and
// every tab with matches is.
export function tabBarModel(groups, activeTab, filtering) {
  return TAB_ORDER.map((key) => {
    const count = groups.get(key).length;
    return {
      key,
      labelKey: categoryLabelKey(key),
      count,
      active: !filtering && key === activeTab,
      match: Boolean(filtering) && count > 0
    };
  });
}

export function contentModel(groups, activeTab, filtering) {
  if (!filtering) {
    const tab = resolveActiveTab(activeTab);
    return { kind: 'grid', tab, labelKey: categoryLabelKey(tab), items: groups.get(tab) };
  }
  const sections = TAB_ORDER.filter((key) => groups.get(key).length > 0)
    .map((key) => ({ key, labelKey: categoryLabelKey(key), items: groups.get(key) }));
  return { kind: 'sections', sections };
}

// null without a filter (hint shown); otherwise the sections, empty when
// nothing matched.
export function searchModel(groups, filtering) {
  if (!filtering) return null;
  return (groups.rankOrder || SEARCH_ORDER).filter((key) => groups.get(key).length > 0)
    .map((key) => ({ key, labelKey: categoryLabelKey(key), items: groups.get(key) }));
}

export const SCROLL_TOP_THRESHOLD = 220;

export function scrollButtonHidden(scrollTop) {
  return !(Number(scrollTop) >= SCROLL_TOP_THRESHOLD);
}

// The fields a card, a tab count or the search shows. A state carries a new
// copy of the inventory each time; when these are equal item by item, the
// column already on screen is still right.
const SHOWN_FIELDS = ['path', 'name', 'pathURI', 'source', 'category', 'extension', 'isDirectory', 'iconDataURI'];

export function sameShownItems(a, b) {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    const x = a[i];
    const y = b[i];
    if (x === y) continue;
    if (!x || !y || typeof x !== 'object' || typeof y !== 'object') return false;
    for (const key of SHOWN_FIELDS) if (x[key] !== y[key]) return false;
  }
  return true;
}
