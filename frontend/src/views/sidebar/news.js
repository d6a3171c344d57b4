// The news briefing: which category is shown, its chips, its stories and the
// meta line. Pure apart from the injected storage, host and log.
import { formatRelativeTime, formatUpdatedTime } from './time-format.js';
import { failureText } from './failure.js';

export const SIDEBAR_NEWS_CATEGORIES = [
  { key: 'top', labelKey: 'sidebar.newsCategoryTop' },
  { key: 'world', labelKey: 'sidebar.newsCategoryWorld' },
  { key: 'business', labelKey: 'sidebar.newsCategoryBusiness' },
  { key: 'technology', labelKey: 'sidebar.newsCategoryTechnology' },
  { key: 'ai', labelKey: 'sidebar.newsCategoryAI' },
  { key: 'startups', labelKey: 'sidebar.newsCategoryStartups' }
];
export const DEFAULT_NEWS_CATEGORIES = ['top', 'technology', 'ai'];
export const STORAGE_SIDEBAR_CATEGORY = 'calventa.sidebar.activeCategory.v1';

function objectOr(value) {
  return value && typeof value === 'object' ? value : {};
}

export function categoryLabelKey(key) {
  const entry = SIDEBAR_NEWS_CATEGORIES.find((c) => c.key === key);
  return entry ? entry.labelKey : key;
}

// The categories the user subscribed to, in their order; the default three
// when none is set.
export function selectedNewsCategories(sidebarSettings) {
  const list = objectOr(sidebarSettings).newsCategories;
  const out = [];
  if (Array.isArray(list)) {
    for (const entry of list) {
      const key = typeof entry === 'string' ? entry.trim() : '';
      if (key && !out.includes(key)) out.push(key);
    }
  }
  return out.length > 0 ? out : DEFAULT_NEWS_CATEGORIES.slice();
}

// A category's stories; the snapshot writes an empty list as null.
export function newsStories(news, key) {
  const list = objectOr(objectOr(news).categories)[key];
  return Array.isArray(list) ? list.filter((s) => s && typeof s === 'object') : [];
}

export function availableNewsCategories(news) {
  return SIDEBAR_NEWS_CATEGORIES.map((c) => c.key).filter((key) => newsStories(news, key).length > 0);
}

// The current category stays while it has stories or is subscribed;
// otherwise the first with stories, else the first subscribed, else "top".
export function chooseActiveCategory(current, news, selected) {
  const available = availableNewsCategories(news);
  if (current && (available.includes(current) || selected.includes(current))) return current;
  return available[0] || selected[0] || 'top';
}

// The shown category survives restarts in local storage.
export function createCategoryMemory(storage, log = console) {
  let value = '';
  try {
    value = String((storage && storage.getItem(STORAGE_SIDEBAR_CATEGORY)) || '').trim();
  } catch (err) {
    value = '';
  }
  return {
    get value() { return value; },
    set(key) {
      const next = typeof key === 'string' ? key.trim() : '';
      if (next === value) return;
      value = next;
      try {
        if (next) storage.setItem(STORAGE_SIDEBAR_CATEGORY, next);
        else storage.removeItem(STORAGE_SIDEBAR_CATEGORY);
      } catch (err) {
        log.error('Persisting sidebar news category failed:', err);
      }
    }
  };
}

export function newsChips(active, t) {
  return SIDEBAR_NEWS_CATEGORIES.map((c) => ({ key: c.key, label: t(c.labelKey), active: c.key === active }));
}

function storyText(value) {
  return typeof value === 'string' ? value.trim() : '';
}

// Either an empty-list text or the stories as they are drawn.
export function newsListModel(news, active, { t, locale, nowMs }) {
  const stories = newsStories(news, active);
  if (stories.length === 0) {
    const n = objectOr(news);
    // A failed refresh is told once, in the meta line's plain words: "no
    // stories" above it says nothing more and takes the card's last room.
    if (storyText(n.error) && n.ready !== true && n.loading !== true) return { emptyText: '', stories: [] };
    return { emptyText: t(n.loading === true ? 'sidebar.newsLoading' : 'sidebar.newsEmpty'), stories: [] };
  }
  const categoryLabel = t(categoryLabelKey(active));
  return {
    emptyText: '',
    stories: stories.map((story) => ({
      title: storyText(story.title),
      categoryLabel,
      source: storyText(story.source),
      url: storyText(story.url),
      publishedUnix: story.publishedUnix,
      relativeTime: formatRelativeTime(story.publishedUnix, nowMs, locale)
    }))
  };
}

// The host's own text of a failure, for the tooltip; empty without one.
export function newsFailureDetail(news) {
  const n = objectOr(news);
  return n.ready !== true ? storyText(n.error) : '';
}

export function newsMetaText(news, { t, locale }) {
  const n = objectOr(news);
  const error = storyText(n.error);
  if (error && n.ready !== true) return failureText('news', error, t);
  if (n.updatedUnix) return t('sidebar.newsUpdated', { time: formatUpdatedTime(n.updatedUnix, locale) });
  return t('sidebar.newsLoading');
}

// Picking a chip. A subscribed category (or no way to subscribe) is shown at
// once; another one is subscribed first (the selected list plus the key) and
// shows when the returned state is applied. Categories are only ever added.
export async function pickNewsCategory(key, {
  selected, memory, host, applyState, rerender, log = console
}) {
  const next = typeof key === 'string' ? key.trim() : '';
  if (!next) return;
  if (selected.includes(next) || !host.has('SetSidebarNewsCategories')) {
    memory.set(next);
    rerender();
    return;
  }
  memory.set(next);
  try {
    applyState(await host.call('SetSidebarNewsCategories', selected.concat(next)));
  } catch (err) {
    log.error('SetSidebarNewsCategories failed:', err);
  }
}
