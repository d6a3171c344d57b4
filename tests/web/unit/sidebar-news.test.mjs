import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  STORAGE_SIDEBAR_CATEGORY, chooseActiveCategory, createCategoryMemory, newsChips, newsListModel, newsMetaText, newsFailureDetail,
  pickNewsCategory, selectedNewsCategories
} from '../../../frontend/src/views/sidebar/news.js';
import { createSingleFlight } from '../../../frontend/src/views/sidebar/single-flight.js';
import { changeWeatherCity } from '../../../frontend/src/views/sidebar/city.js';
import { fakeHost, flush, memoryStorage, recordingLog, silentLog, translator } from './lib/fakes.mjs';

const t = translator('en-US');
const story = (title, extra = {}) => Object.assign({ id: title, title, source: 'BBC News', url: 'https://example.com/' + title, publishedUnix: 0 }, extra);
const snapshot = (categories, extra = {}) => Object.assign({ ready: true, loading: false, categories }, extra);

describe('selected categories', () => {
  const cases = [
    [undefined, ['top', 'technology', 'ai']],
    [{ newsCategories: [] }, ['top', 'technology', 'ai']],
    [{ newsCategories: ['', '  '] }, ['top', 'technology', 'ai']],
    [{ newsCategories: ['world', 'ai', 'world', 7] }, ['world', 'ai']]
  ];
  for (const [settings, want] of cases) {
    it(JSON.stringify(settings), () => assert.deepEqual(selectedNewsCategories(settings), want));
  }
});

describe('active category', () => {
  const news = snapshot({ top: null, world: [], technology: [story('a')], ai: [story('b')] });
  const cases = [
    { name: 'available stays', current: 'ai', selected: ['top'], want: 'ai' },
    { name: 'selected without stories stays', current: 'top', selected: ['top'], want: 'top' },
    { name: 'stored "world" neither selected nor with stories: the first with stories', current: 'world', selected: ['top', 'ai'], want: 'technology' },
    { name: 'nothing stored', current: '', selected: ['ai'], want: 'technology' },
    { name: 'no stories at all: the first selected', current: 'business', selected: ['startups', 'ai'], want: 'startups', news: snapshot({}) },
    { name: 'empty snapshot and no selection list: top', current: 'x', selected: [], want: 'top', news: {} }
  ];
  for (const c of cases) {
    it(c.name, () => assert.equal(chooseActiveCategory(c.current, c.news || news, c.selected), c.want));
  }

  it('remembered across a reload, removed when empty, a failing write logged', () => {
    const storage = memoryStorage({ [STORAGE_SIDEBAR_CATEGORY]: '  world ' });
    const memory = createCategoryMemory(storage, silentLog);
    assert.equal(memory.value, 'world');
    memory.set('ai');
    assert.equal(createCategoryMemory(storage).value, 'ai', 'a new page reads it back');
    memory.set('');
    assert.equal(storage.getItem(STORAGE_SIDEBAR_CATEGORY), null);

    const full = memoryStorage({}, { quota: 3 });
    const log = recordingLog();
    const m2 = createCategoryMemory(full, log);
    m2.set('technology');
    assert.equal(m2.value, 'technology', 'the page still shows it');
    assert.match(log.lines[0], /^Persisting sidebar news category failed:/);
  });

  it('unreadable storage reads as empty', () => {
    const broken = { getItem() { throw new Error('denied'); } };
    assert.equal(createCategoryMemory(broken).value, '');
  });
});

describe('chips and stories', () => {
  it('six chips in fixed order, the active one marked', () => {
    const chips = newsChips('ai', t);
    assert.deepEqual(chips.map((c) => c.key), ['top', 'world', 'business', 'technology', 'ai', 'startups']);
    assert.deepEqual(chips.filter((c) => c.active).map((c) => c.label), ['AI']);
  });

  it('stories keep their order and carry pills and relative times', () => {
    const now = 1774690000000;
    const news = snapshot({ technology: [
      story('<b>Bold</b> & co', { publishedUnix: now / 1000 - 90 }),
      story('No source', { source: '', url: '', publishedUnix: 0 })
    ] });
    const m = newsListModel(news, 'technology', { t, locale: 'en-US', nowMs: now });
    assert.equal(m.emptyText, '');
    assert.deepEqual(m.stories, [
      { title: '<b>Bold</b> & co', categoryLabel: 'Technology', source: 'BBC News', url: 'https://example.com/<b>Bold</b> & co', publishedUnix: now / 1000 - 90, relativeTime: '1 minute ago' },
      { title: 'No source', categoryLabel: 'Technology', source: '', url: '', publishedUnix: 0, relativeTime: '' }
    ]);
  });

  it('no stories: loading or empty text', () => {
    assert.equal(newsListModel(snapshot({}, { loading: true, ready: false }), 'ai', { t, locale: 'en-US', nowMs: 0 }).emptyText, 'Refreshing news');
    assert.equal(newsListModel(snapshot({ ai: null }), 'ai', { t, locale: 'en-US', nowMs: 0 }).emptyText,
      'No stories are available for the current subscriptions.');
    // A failure is told by the meta line alone; a refresh under way still says so.
    const failed = { error: 'fetch feed: Could not resolve host: feeds.example', ready: false };
    assert.deepEqual(newsListModel(snapshot({}, failed), 'ai', { t, locale: 'en-US', nowMs: 0 }), { emptyText: '', stories: [] });
    assert.equal(newsListModel(snapshot({}, Object.assign({}, failed, { loading: true })), 'ai', { t, locale: 'en-US', nowMs: 0 }).emptyText, 'Refreshing news');
    assert.equal(newsListModel(snapshot({ ai: null }, { error: 'top feed unavailable' }), 'ai', { t, locale: 'en-US', nowMs: 0 }).emptyText,
      'No stories are available for the current subscriptions.');
  });

  it('meta line', () => {
    const at = new Date(2026, 2, 28, 18, 7).getTime() / 1000;
    // A failure in plain words, never the host's URLs and library text.
    assert.equal(newsMetaText({ ready: false, error: 'feeds failed' }, { t, locale: 'en-US' }), 'News is temporarily unavailable.');
    const offline = 'top feed unavailable (BBC News: get "https://feeds.example/rss.xml": Could not resolve host: feeds.example)';
    assert.equal(newsMetaText({ ready: false, error: offline }, { t, locale: 'en-US' }),
      "Can't reach the news feeds. Check your connection, then refresh.");
    assert.equal(newsMetaText({ ready: false, error: offline }, { t: translator('zh-CN'), locale: 'zh-CN' }),
      '无法连接新闻源。请检查网络后刷新。');
    assert.equal(newsFailureDetail({ ready: false, error: offline }), offline);
    assert.equal(newsFailureDetail({ ready: true, error: offline }), '');
    assert.equal(newsMetaText({ ready: true, error: 'one feed failed', updatedUnix: at }, { t, locale: 'en-US' }), 'Updated 06:07 PM');
    assert.equal(newsMetaText({ ready: true, updatedUnix: at }, { t: translator('zh-CN'), locale: 'zh-CN' }), '更新于 18:07');
    assert.equal(newsMetaText({}, { t, locale: 'en-US' }), 'Refreshing news');
  });
});

describe('picking a category', () => {
  function setup(methods, selected = ['top', 'technology']) {
    const host = fakeHost(methods, { manual: true });
    const memory = createCategoryMemory(memoryStorage(), silentLog);
    const applied = [];
    let rerenders = 0;
    const deps = { selected, memory, host, applyState: (s) => applied.push(s), rerender: () => { rerenders += 1; }, log: silentLog };
    return { host, memory, applied, deps, rerenders: () => rerenders };
  }

  it('a selected category shows at once, no call', async () => {
    const s = setup({ SetSidebarNewsCategories: {} });
    await pickNewsCategory('technology', s.deps);
    assert.equal(s.memory.value, 'technology');
    assert.equal(s.rerenders(), 1);
    assert.equal(s.host.calls.length, 0);
  });

  it('a new category: selected plus the new one sent, nothing redrawn until the answer', async () => {
    const s = setup({ SetSidebarNewsCategories: (keys) => ({ sidebarSettings: { newsCategories: keys } }) });
    const done = pickNewsCategory('world', s.deps);
    await flush();
    assert.deepEqual(s.host.calls, [{ method: 'SetSidebarNewsCategories', args: [['top', 'technology', 'world']] }]);
    assert.equal(s.rerenders(), 0);
    assert.equal(s.applied.length, 0);
    assert.equal(s.memory.value, 'world', 'stored already');
    s.host.settle();
    await done;
    assert.deepEqual(s.applied, [{ sidebarSettings: { newsCategories: ['top', 'technology', 'world'] } }]);
  });

  it('a rejected subscription is logged and nothing is applied', async () => {
    const s = setup({ SetSidebarNewsCategories: new Error('save failed') });
    const done = pickNewsCategory('world', s.deps);
    await flush();
    s.host.settle();
    await done;
    assert.equal(s.applied.length, 0);
  });

  it('without the method: shown locally', async () => {
    const s = setup({});
    await pickNewsCategory('world', s.deps);
    assert.equal(s.rerenders(), 1);
    assert.equal(s.memory.value, 'world');
  });

  it('an empty key is ignored', async () => {
    const s = setup({ SetSidebarNewsCategories: {} });
    await pickNewsCategory('  ', s.deps);
    assert.equal(s.rerenders() + s.host.calls.length, 0);
  });
});

describe('refresh', () => {
  it('two clicks in quick succession send one call; the button comes back after a failure too', async () => {
    const host = fakeHost({ RefreshSidebar: new Error('offline') }, { manual: true });
    const busy = [];
    const refresh = createSingleFlight(() => host.call('RefreshSidebar'), { onBusy: (b) => busy.push(b), log: silentLog });
    const first = refresh.trigger();
    assert.equal(refresh.trigger(), null);
    await flush();
    assert.equal(host.calls.length, 1);
    host.settle();
    await first;
    assert.deepEqual(busy, [true, false]);
    refresh.trigger();
    await flush();
    assert.equal(host.calls.length, 2, 'a later click calls again');
  });
});

describe('changing the city', () => {
  function setup({ answer, method }) {
    const host = fakeHost(method === undefined ? {} : { SetSidebarWeatherLocation: method }, { manual: true });
    const record = { prompts: [], alerts: [], busy: [], applied: [] };
    const deps = {
      location: { query: 'Shanghai', name: 'Shanghai' }, host,
      applyState: (s) => record.applied.push(s),
      prompt: async (...args) => { record.prompts.push(args); return answer; },
      alert: async (...args) => { record.alerts.push(args); },
      setBusy: (b) => record.busy.push(b), t, log: silentLog
    };
    return { host, record, deps };
  }

  it('cancel or a blank answer: no call', async () => {
    for (const answer of [null, '   ']) {
      const s = setup({ answer, method: {} });
      await changeWeatherCity(s.deps);
      assert.equal(s.host.calls.length, 0);
      assert.deepEqual(s.record.busy, []);
      assert.deepEqual(s.record.prompts[0], ['Change weather city', 'Enter a city name and Calventa will reload the weather.', 'Shanghai', { placeholder: 'For example Shanghai or Tokyo' }]);
    }
  });

  it('the trimmed city is sent with the button disabled during the call', async () => {
    const s = setup({ answer: '  Tokyo ', method: { sidebarSettings: {} } });
    const done = changeWeatherCity(s.deps);
    await flush();
    assert.deepEqual(s.host.calls, [{ method: 'SetSidebarWeatherLocation', args: ['Tokyo'] }]);
    assert.deepEqual(s.record.busy, [true]);
    s.host.settle();
    await done;
    assert.deepEqual(s.record.busy, [true, false]);
    assert.equal(s.record.applied.length, 1);
  });

  it('an error becomes an alert in plain words; the button comes back', async () => {
    const s = setup({ answer: 'Atlantis', method: new Error('no location matched "Atlantis"') });
    const done = changeWeatherCity(s.deps);
    await flush();
    s.host.settle();
    await done;
    assert.deepEqual(s.record.alerts, [['Weather city unavailable', 'No city of that name was found. Try another name.']]);
    assert.deepEqual(s.record.busy, [true, false]);
    assert.equal(s.record.applied.length, 0);
  });

  it('without the method nothing is asked', async () => {
    const s = setup({ answer: 'Tokyo' });
    await changeWeatherCity(s.deps);
    assert.equal(s.record.prompts.length, 0);
  });
});
