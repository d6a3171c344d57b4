// The sidebar in Chromium with a fake host and the snapshot the real sidebar
// service made from the recorded feeds (fixtures/sidebar/record.sh).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });
const here = path.dirname(fileURLToPath(import.meta.url));
const SNAPSHOT = JSON.parse(fs.readFileSync(path.join(here, 'fixtures', 'sidebar', 'snapshot.json'), 'utf8'));
const STORAGE_KEY = 'calventa.sidebar.activeCategory.v1';
// 2026-03-28 09:41 UTC, a Saturday; every page here runs in UTC. The page
// starts with its clock running and the test stops it at a known moment.
const T0 = Date.UTC(2026, 2, 28, 9, 41, 0);

function panelState(overrides = {}) {
  return baseState(Object.assign({
    viewMode: 'panel',
    sidebar: JSON.parse(JSON.stringify(SNAPSHOT)),
    sidebarSettings: { weatherLocation: { query: 'Shanghai', name: 'Shanghai' }, newsCategories: [] }
  }, overrides));
}

function open(options = {}) {
  const state = options.state || panelState();
  const methods = Object.assign(defaultMethods(state), options.methods || {});
  return openPage(env, Object.assign({ timezoneId: 'UTC', viewport: { width: 1720, height: 920 } }, options, { state, methods }));
}

const text = (p, id) => p.page.evaluate((i) => document.getElementById(i).textContent, id);
const callsOf = (p, method) => p.page.evaluate((m) => window.__host.calls.filter((c) => c.method === m).map((c) => c.args), method);
const chips = (p) => p.page.evaluate(() => [...document.querySelectorAll('#sidebarNewsSubscriptions .news-subscriptions__chip')]
  .map((b) => ({ key: b.dataset.category, text: b.textContent, active: b.classList.contains('news-subscriptions__chip--active'), pressed: b.getAttribute('aria-pressed') })));
const titles = (p) => p.page.evaluate(() => [...document.querySelectorAll('#sidebarNewsList .news-list__title')].map((n) => n.textContent));

describe('clock and date', () => {
  it('turns at the minute boundary on a controlled clock, and sleeps while the panel is away', async () => {
    const p = await open({ clock: T0 });
    try {
      await p.page.clock.pauseAt(T0 + 50000);
      assert.equal(await text(p, 'sidebarClock'), '09:41');
      assert.equal(await text(p, 'sidebarDate'), '3月28日 星期六');
      await p.page.clock.runFor(9000);
      assert.equal(await text(p, 'sidebarClock'), '09:41', 'nine seconds later the minute has not turned');
      await p.page.clock.runFor(1100);
      assert.equal(await text(p, 'sidebarClock'), '09:42', 'at 09:42:00, ten seconds after the page started');
      await p.page.clock.runFor(60000);
      assert.equal(await text(p, 'sidebarClock'), '09:43', 're-armed for the next minute');

      // Back to the orb: nothing ticks; the panel shows the right minute at once.
      await p.emit(panelState({ viewMode: 'orb' }));
      await p.page.clock.runFor(5 * 60000);
      assert.equal(await text(p, 'sidebarClock'), '09:43', 'no tick while the panel is not shown');
      await p.emit(panelState());
      assert.equal(await text(p, 'sidebarClock'), '09:48');
    } finally {
      await p.close();
    }
  });

  it('date forms in both languages, turning at midnight', async () => {
    const p = await open({ clock: Date.UTC(2026, 2, 28, 23, 59, 0) });
    try {
      await p.page.clock.pauseAt(Date.UTC(2026, 2, 28, 23, 59, 30));
      assert.equal(await text(p, 'sidebarClock'), '23:59');
      assert.equal(await text(p, 'sidebarDate'), '3月28日 星期六');
      await p.page.evaluate(() => window.__page.setLocale('en-US'));
      assert.equal(await text(p, 'sidebarDate'), 'Sat, Mar 28');
      assert.equal(await text(p, 'sidebarClock'), '11:59 PM');
      await p.page.clock.runFor(31000);
      assert.equal(await text(p, 'sidebarDate'), 'Sun, Mar 29');
      assert.equal(await text(p, 'sidebarClock'), '12:00 AM');
    } finally {
      await p.close();
    }
  });
});

describe('weather card', () => {
  const card = (p) => p.page.evaluate(() => Object.fromEntries(['LocationButton', 'Icon', 'Temp', 'Condition', 'Range', 'FeelsLike', 'RainChance', 'Wind', 'Meta']
    .map((k) => {
      const node = document.getElementById('sidebarWeather' + k);
      // The condition is a drawing of the page's own: no characters a font may lack.
      if (k === 'Icon') return [k, node.textContent === '' && node.querySelector('svg path, svg circle') ? node.dataset.icon : 'text: ' + node.textContent];
      return [k, node.textContent];
    })));

  it('ready, loading and error forms', async () => {
    const p = await open({ locale: 'en-US', methods: { GetSystemLocale: { result: 'en-US' } } });
    try {
      await p.page.waitForFunction(() => document.getElementById('sidebarWeatherTemp').textContent === '22°');
      assert.deepEqual(await card(p), {
        LocationButton: 'Shanghai', Icon: 'sunCloud', Temp: '22°', Condition: 'Partly cloudy', Range: '25° / 18°',
        FeelsLike: '23°', RainChance: '40%', Wind: '12 km/h', Meta: 'Updated 12:00 PM'
      });

      await p.emit(panelState({ sidebar: { weather: { ready: false, loading: true }, news: SNAPSHOT.news } }));
      assert.deepEqual(await card(p), {
        LocationButton: 'Shanghai', Icon: 'cloud', Temp: '--°', Condition: 'Refreshing weather', Range: '-- / --',
        FeelsLike: '--', RainChance: '--', Wind: '--', Meta: 'Weather is temporarily unavailable.'
      });

      await p.emit(panelState({ sidebar: { weather: { ready: false, error: 'no location matched "Atlantis"' }, news: SNAPSHOT.news } }));
      const failed = await card(p);
      assert.equal(failed.Condition, 'Weather is temporarily unavailable.');
      // The failure in plain words; the host's text waits in the tooltip.
      assert.equal(failed.Meta, 'No city of that name was found. Try another name.');
      assert.equal(await p.page.getAttribute('#sidebarWeatherMeta', 'title'), 'no location matched "Atlantis"');

      // Exactly 0 °C: the snapshot leaves the zero numbers out.
      await p.emit(panelState({ sidebar: { weather: { ready: true, updatedUnix: 1774699200, iconKey: 'snow', conditionKey: 'slightSnow', locationLabel: ', ' }, news: SNAPSHOT.news }, sidebarSettings: {} }));
      const zero = await card(p);
      assert.deepEqual([zero.Temp, zero.Range, zero.FeelsLike, zero.Wind, zero.RainChance, zero.Icon, zero.LocationButton],
        ['0°', '0° / 0°', '0°', '0 km/h', '0%', 'snow', '--']);
    } finally {
      await p.close();
    }
  });

  it('city prompt: cancel and blank send nothing; the button is disabled during the call; an error is an alert', async () => {
    const p = await open({ methods: { SetSidebarWeatherLocation: { defer: true } } });
    try {
      const button = p.page.locator('#sidebarWeatherLocationButton');
      await button.click();
      assert.equal(await p.page.inputValue('#panelModalInput'), 'Shanghai');
      await p.page.click('#panelModalCancel');
      await button.click();
      await p.page.fill('#panelModalInput', '   ');
      await p.page.keyboard.press('Enter');
      await sleep(30);
      assert.deepEqual(await callsOf(p, 'SetSidebarWeatherLocation'), []);

      await button.click();
      await p.page.fill('#panelModalInput', '  Atlantis ');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'SetSidebarWeatherLocation'));
      assert.deepEqual(await callsOf(p, 'SetSidebarWeatherLocation'), [['Atlantis']]);
      assert.equal(await button.isDisabled(), true, 'disabled while the call runs');
      await p.settle('SetSidebarWeatherLocation', 'resolve weather location: no location matched "Atlantis"', true);
      await p.page.waitForSelector('#panelModal:not([hidden])');
      assert.equal(await text(p, 'panelModalTitle'), '天气城市不可用');
      assert.equal(await text(p, 'panelModalBody'), '没有找到这个城市，请换个名称试试。');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => !document.getElementById('sidebarWeatherLocationButton').disabled);
    } finally {
      await p.close();
    }
  });
});

describe('news', () => {
  it('six chips; an unselected one sends the selection plus it and shows once the state pushed for it is applied', async () => {
    const p = await open({ methods: { SetSidebarNewsCategories: { defer: true } } });
    try {
      await p.page.waitForSelector('.news-subscriptions__chip');
      const first = await chips(p);
      assert.deepEqual(first.map((c) => c.key), ['top', 'world', 'business', 'technology', 'ai', 'startups']);
      assert.deepEqual(first.filter((c) => c.active).map((c) => [c.key, c.pressed]), [['top', 'true']]);
      const topTitles = await titles(p);
      assert.equal(topTitles.length, SNAPSHOT.news.categories.top.length);

      await p.page.click('[data-category="world"]');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'SetSidebarNewsCategories'));
      assert.deepEqual(await callsOf(p, 'SetSidebarNewsCategories'), [[['top', 'technology', 'ai', 'world']]]);
      assert.deepEqual(await titles(p), topTitles, 'nothing changes until the state is pushed');
      const next = panelState({ sidebarSettings: { newsCategories: ['top', 'technology', 'ai', 'world'] } });
      await p.emit(next);
      await p.settle('SetSidebarNewsCategories', null);
      await p.page.waitForFunction(() => document.querySelector('.news-subscriptions__chip--active').dataset.category === 'world');
      assert.equal((await titles(p))[0], SNAPSHOT.news.categories.world[0].title);
      assert.equal(await p.page.evaluate((k) => localStorage.getItem(k), STORAGE_KEY), 'world');

      // Remembered across a reload.
      await p.page.reload();
      await p.page.waitForSelector('.news-subscriptions__chip--active');
      assert.equal(await p.page.evaluate(() => document.querySelector('.news-subscriptions__chip--active').dataset.category), 'world');
    } finally {
      await p.close();
    }
  });

  it('a remembered category neither selected nor with stories falls back to the first with stories', async () => {
    const news = { ready: true, loading: false, updatedUnix: 1774699200, categories: { technology: SNAPSHOT.news.categories.technology, ai: null } };
    const p = await open({ state: panelState({ sidebar: { weather: SNAPSHOT.weather, news } }), storage: { [STORAGE_KEY]: 'world' } });
    try {
      await p.page.waitForSelector('.news-subscriptions__chip--active');
      assert.equal(await p.page.evaluate(() => document.querySelector('.news-subscriptions__chip--active').dataset.category), 'technology');
      assert.equal(await p.page.evaluate((k) => localStorage.getItem(k), STORAGE_KEY), 'technology');
      // A selected category without stories: the empty text.
      await p.page.click('[data-category="ai"]');
      await p.page.waitForSelector('.news-list__empty');
      assert.equal(await p.page.textContent('.news-list__empty'), '当前订阅还没有可显示的内容。');
    } finally {
      await p.close();
    }
  });

  it('a story with markup in its title is text; a click opens its link; one without a link does nothing', async () => {
    const stories = [
      { id: '1', title: '<img src=x onerror="window.__pwned=1">Robots & <b>horses</b>', source: 'BBC News', url: 'https://www.bbc.co.uk/news/1', publishedUnix: 1774699110 },
      { id: '2', title: 'No link here', source: '', url: '', publishedUnix: 0 }
    ];
    const p = await open({
      state: panelState({ sidebar: { weather: SNAPSHOT.weather, news: { ready: true, loading: false, categories: { top: stories } } } }),
      methods: { OpenExternalURL: { result: null } }
    });
    try {
      await p.page.waitForSelector('.news-list__item');
      assert.deepEqual(await titles(p), [stories[0].title, 'No link here']);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('#sidebarNewsList img, #sidebarNewsList b').length), 0);
      const pills = await p.page.evaluate(() => [...document.querySelectorAll('.news-list__item')].map((b) => [...b.querySelectorAll('.news-pill')].map((n) => n.className + ':' + n.textContent)));
      assert.deepEqual(pills, [['news-pill:头条', 'news-pill news-pill--source:BBC News'], ['news-pill:头条']]);
      await p.page.click('.news-list__item >> nth=1');
      await p.page.click('.news-list__item >> nth=0');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'OpenExternalURL'));
      assert.deepEqual(await callsOf(p, 'OpenExternalURL'), [['https://www.bbc.co.uk/news/1']]);
      assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
    } finally {
      await p.close();
    }
  });

  it('refresh clicked twice sends one call, and the button comes back', async () => {
    const p = await open({ methods: { RefreshSidebar: { defer: true } } });
    try {
      await p.page.click('#sidebarRefreshButton');
      await p.page.click('#sidebarRefreshButton', { force: true });
      await sleep(30);
      assert.equal((await callsOf(p, 'RefreshSidebar')).length, 1);
      assert.equal(await p.page.isDisabled('#sidebarRefreshButton'), true);
      await p.emit(panelState());
      await p.settle('RefreshSidebar', null);
      await p.page.waitForFunction(() => !document.getElementById('sidebarRefreshButton').disabled);
      await p.page.click('#sidebarRefreshButton');
      await sleep(30);
      assert.equal((await callsOf(p, 'RefreshSidebar')).length, 2);
    } finally {
      await p.close();
    }
  });

  it('relative times at their boundaries in both languages', async () => {
    const now = Date.UTC(2026, 2, 28, 12, 0, 0) / 1000;
    const ages = [59, 90, 3599, 3600, 86399, 30 * 3600, 172800];
    const stories = ages.map((age, i) => ({ id: String(i), title: 'story ' + i, source: 'S', url: 'https://example.com/' + i, publishedUnix: now - age }));
    const state = panelState({ sidebar: { weather: SNAPSHOT.weather, news: { ready: true, loading: false, categories: { top: stories } } } });
    const p = await open({ clock: (now - 60) * 1000, state });
    try {
      const times = () => p.page.evaluate(() => [...document.querySelectorAll('.news-list__time')].map((n) => n.textContent));
      await p.page.clock.pauseAt(now * 1000);
      await p.emit(state);
      const zh = await times();
      assert.deepEqual(zh.slice(1), ['1分钟前', '60分钟前', '1小时前', '24小时前', '昨天', '前天']);
      assert.match(zh[0], /^59\s*秒钟?前$/);
      await p.page.evaluate(() => window.__page.setLocale('en-US'));
      assert.deepEqual(await times(), ['59 seconds ago', '1 minute ago', '60 minutes ago', '1 hour ago', '24 hours ago', 'yesterday', '2 days ago']);
      // They age with the clock.
      await p.page.clock.runFor(61000);
      assert.equal((await times())[0], '2 minutes ago');
    } finally {
      await p.close();
    }
  });

  it('the gear opens the settings window; without the method it does nothing', async () => {
    const p = await open({ methods: { OpenSettingsWindow: { result: null } } });
    try {
      await p.page.click('#sidebarOpenSettingsButton');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'OpenSettingsWindow'));
    } finally {
      await p.close();
    }
    const q = await open();
    try {
      await q.page.click('#sidebarOpenSettingsButton');
      await sleep(30);
      assert.equal((await q.calls()).filter((m) => m === 'OpenSettingsWindow').length, 0);
    } finally {
      await q.close();
    }
  });
});

describe('offline', () => {
  // What the service reports without a network: long causes with unbroken URLs.
  const weatherError = 'resolve weather location: get "https://geocoding-api.open-meteo.com/v1/search?name=New%20York&count=1&format=json&language=en": Could not resolve host: geocoding-api.open-meteo.com';
  const newsError = 'top feed unavailable (BBC News: get "https://feeds.bbc.co.uk/news/rss.xml": Could not resolve host: feeds.bbc.co.uk; technology feed unavailable (BBC Technology: get "https://feeds.bbc.co.uk/news/technology/rss.xml": Could not resolve host: feeds.bbc.co.uk)';

  it('failures in plain words inside their cards, the long texts only in tooltips', async () => {
    const p = await open({
      locale: 'en-US',
      methods: { GetSystemLocale: { result: 'en-US' } },
      state: panelState({ sidebar: { weather: { ready: false, error: weatherError, locationLabel: 'New York, United States' }, news: { ready: false, error: newsError } } })
    });
    try {
      await p.page.waitForFunction((e) => document.getElementById('sidebarWeatherMeta').title === e, weatherError);
      const shown = await p.page.evaluate(() => ['sidebarWeatherMeta', 'sidebarNewsMeta'].map((id) => [document.getElementById(id).textContent, document.getElementById(id).title]));
      assert.deepEqual(shown, [
        ["Can't reach the weather service. Check your connection, then refresh.", weatherError],
        ["Can't reach the news feeds. Check your connection, then refresh.", newsError]
      ]);
      const cardText = await p.page.evaluate(() => document.querySelector('.weather-card').textContent + document.querySelector('.news-card').textContent);
      assert.doesNotMatch(cardText, /https?:|resolve host/);
      // The card's header never cuts the city short.
      const city = await p.page.evaluate(() => {
        const b = document.getElementById('sidebarWeatherLocationButton');
        return { text: b.textContent, cut: b.scrollWidth > b.clientWidth };
      });
      assert.deepEqual(city, { text: 'New York', cut: false });
      const boxes = await p.page.evaluate(() => {
        const box = (sel) => {
          const r = document.querySelector(sel).getBoundingClientRect();
          return { left: Math.round(r.left), right: Math.round(r.right) };
        };
        const spill = [...document.querySelectorAll('.weather-card *, .news-card *')]
          .filter((n) => n.scrollWidth > n.clientWidth + 1 && getComputedStyle(n).overflowX === 'visible' && n.clientWidth > 0)
          .map((n) => n.id || n.className);
        return { sidebar: box('.info-sidebar'), weather: box('.weather-card'), news: box('.news-card'), stats: box('.weather-card__stats'), chips: box('.news-card__chips'), spill };
      });
      for (const part of ['weather', 'news', 'stats', 'chips']) {
        assert.ok(boxes[part].right <= boxes.sidebar.right, `${part} ends at ${boxes[part].right}, past the sidebar's ${boxes.sidebar.right}`);
      }
      assert.ok(boxes.stats.right <= boxes.weather.right && boxes.chips.right <= boxes.news.right, JSON.stringify(boxes));
      assert.deepEqual(boxes.spill, []);
    } finally {
      await p.close();
    }
  });
});
