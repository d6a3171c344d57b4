// Screenshots of the sidebar (with the recorded snapshot) and the settings
// page, in both themes and both languages, for looking at.
// Usage: node tests/web/sidebar-screenshots.mjs [output folder]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, openPage, baseState, defaultMethods } from './lib/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || 'page-screenshots');
fs.mkdirSync(out, { recursive: true });
const snapshot = JSON.parse(fs.readFileSync(path.join(here, 'fixtures', 'sidebar', 'snapshot.json'), 'utf8'));
// Stories a few hours old relative to the pinned clock.
const clock = Date.UTC(2026, 2, 28, 12, 0, 0);
for (const list of Object.values(snapshot.news.categories)) {
  (list || []).forEach((story, i) => { story.publishedUnix = clock / 1000 - 600 - i * 5400; });
}

const server = await startServer();
const browser = await launchBrowser();
const env = { browser, origin: server.origin };
try {
  for (const locale of ['zh-CN', 'en-US']) {
    for (const theme of ['dark', 'light']) {
      const shots = [
        { name: 'sidebar', viewport: { width: 1718, height: 920 }, clip: { x: 0, y: 0, width: 420, height: 920 },
          state: { viewMode: 'panel', panelPlacement: 'left', orbLeft: 1598, orbTop: 422 } },
        { name: 'settings', viewport: { width: 860, height: 720 }, state: { viewMode: 'settings', appMode: 'settings' } }
      ];
      for (const shot of shots) {
        const state = baseState(Object.assign({ themeMode: theme, locale, sidebar: snapshot,
          sidebarSettings: { weatherLocation: { query: 'Shanghai' }, newsCategories: ['top', 'technology', 'ai'] } }, shot.state));
        const methods = Object.assign(defaultMethods(state), { GetSystemLocale: { result: locale } });
        const p = await openPage(env, { viewport: shot.viewport, state, methods, locale, platform: 'linux', timezoneId: 'UTC', clock });
        try {
          await p.page.addStyleTag({ content: '*, *::before, *::after { animation-play-state: paused !important; animation-delay: -0.3s !important; }' });
          await p.page.waitForTimeout(400);
          const file = path.join(out, `${shot.name}-${theme}-${locale}.png`);
          await p.page.screenshot({ path: file, clip: shot.clip, omitBackground: true });
          console.log(file);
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
