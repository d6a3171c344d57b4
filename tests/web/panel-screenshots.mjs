// Screenshots of the whole panel at the real default window (793 x 423, the
// 1718 x 920 canvas drawn at 0.46) with a desktop, the recorded sidebar and
// app folders, in both themes and both languages, online and offline.
// Usage: node tests/web/panel-screenshots.mjs [output folder]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, openPage, baseState, defaultMethods } from './lib/harness.mjs';
import { syntheticInventory } from './lib/inventory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || 'page-screenshots');
fs.mkdirSync(out, { recursive: true });
const snapshot = JSON.parse(fs.readFileSync(path.join(here, 'fixtures', 'sidebar', 'snapshot.json'), 'utf8'));
const clock = Date.UTC(2026, 2, 28, 12, 0, 0);
for (const list of Object.values(snapshot.news.categories)) {
  (list || []).forEach((story, i) => { story.publishedUnix = clock / 1000 - 600 - i * 5400; });
}
const offline = {
  weather: { ready: false, loading: false, error: 'resolve weather location: Get "https://geocoding-api.open-meteo.com/v1/search?name=Shanghai": Could not resolve host: geocoding-api.open-meteo.com' },
  news: { ready: false, loading: false, error: 'fetch feed https://feeds.bbci.co.uk/news/rss.xml: Could not resolve host: feeds.bbci.co.uk', categories: {} }
};

const server = await startServer();
const browser = await launchBrowser();
const env = { browser, origin: server.origin };
try {
  for (const locale of ['zh-CN', 'en-US']) {
    for (const theme of ['dark', 'light']) {
      for (const net of ['online', 'offline']) {
        const state = baseState({
          themeMode: theme, locale, viewMode: 'panel', panelPlacement: 'right', orbLeft: 20, orbTop: 194,
          desktop: { ready: true, items: syntheticInventory() },
          sidebar: net === 'online' ? snapshot : offline,
          sidebarSettings: { weatherLocation: { query: 'Shanghai' }, newsCategories: ['top', 'technology', 'ai'] }
        });
        const methods = Object.assign(defaultMethods(state), { GetSystemLocale: { result: locale } });
        const p = await openPage(env, { viewport: { width: 793, height: 423 }, state, methods, locale, platform: 'linux', timezoneId: 'UTC', clock, colorScheme: theme });
        try {
          await p.page.addStyleTag({ content: '*, *::before, *::after { animation-play-state: paused !important; animation-delay: -0.3s !important; }' });
          await p.page.waitForTimeout(400);
          const file = path.join(out, `panel-${theme}-${locale}-${net}.png`);
          await p.page.screenshot({ path: file });
          console.log(file);
          if (net === 'online') {
            // The search over the panel, opened by typing.
            await p.page.keyboard.type(locale === 'zh-CN' ? 'wj' : 'pdf');
            await p.page.waitForTimeout(300);
            const searchFile = path.join(out, `panel-search-${theme}-${locale}.png`);
            await p.page.screenshot({ path: searchFile });
            console.log(searchFile);
          }
        } finally {
          await p.close();
        }
      }
    }
  }
} finally {
  await browser.close();
  await server.close();
}
