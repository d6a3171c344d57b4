// The panel from the keyboard in Chromium with a fake host: typing with no
// field focused searches files and applications (pinyin and initials too),
// Enter opens the best match, ArrowDown the next, Escape clears and then
// asks the host to fold the panel; arrows and Tab walk the tiles; roles a
// screen reader announces. CALVENTA_KEYBOARD_SHOTS=DIR saves screenshots of
// a pinyin search in the zh-CN page.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import fs from 'node:fs';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';
import { makeItem } from './lib/inventory.mjs';

const env = useBrowser({ before, after });
const APPS = '/usr/share/applications';

const ITEMS = [
  makeItem('LibreOffice Writer.desktop', { dir: APPS, category: 'application', source: 'start_pinned' }),
  makeItem('LibreOffice Calc.desktop', { dir: APPS, category: 'application', source: 'start_pinned' }),
  makeItem('Firefox Web Browser.desktop', { dir: APPS, category: 'application', source: 'start_pinned' }),
  makeItem('QQ音乐.desktop', { dir: APPS, category: 'application', source: 'start_pinned' }),
  makeItem('终端.desktop', { dir: APPS, category: 'application', source: 'start_pinned' }),
  makeItem('季度报告.docx', { category: 'document' }),
  makeItem('季度总结.pptx', { category: 'document' }),
  makeItem('银行账单.pdf', { category: 'document' }),
  makeItem('行程安排.md', { category: 'document' }),
  makeItem('Writing notes.txt', { category: 'document' }),
  makeItem('照片', { isDirectory: true, category: 'folder' }),
  makeItem('Projects', { isDirectory: true, category: 'folder' }),
  makeItem('长城.jpg', { category: 'image' })
];
for (let i = 0; i < 30; i += 1) ITEMS.push(makeItem('Image ' + String(i).padStart(2, '0') + '.png', { category: 'image' }));

const pathOf = (name) => ITEMS.find((item) => item.name === name).path;

function panelState(locale = 'en-US') {
  return baseState({ viewMode: 'panel', locale, desktop: { ready: true, items: ITEMS } });
}

async function open({ locale = 'en-US', extra = {}, storage = null } = {}) {
  const state = panelState(locale);
  const p = await openPage(env, {
    viewport: { width: 1718, height: 920 }, locale, platform: 'linux', storage,
    methods: Object.assign(defaultMethods(state), {
      GetSystemLocale: { result: locale }, OpenDesktopItem: { result: null }, CollapsePanel: { result: null }
    }, extra)
  });
  await p.page.waitForFunction(() => document.querySelectorAll('#tabBar .tab-button').length === 5);
  await p.page.waitForFunction(() => document.querySelectorAll('#tabContent .desktop-item').length > 0);
  return p;
}

const hostCalls = (page, method) => page.evaluate((m) => window.__host.calls.filter((c) => c.method === m).map((c) => c.args), method);

// Types on the page as a keyboard does: nothing is clicked first.
async function typeWord(page, text) {
  for (const ch of text) await page.keyboard.press(ch === ' ' ? 'Space' : ch);
}

const optionNames = (page) => page.evaluate(() => [...document.querySelectorAll('#itemFilterResults [role="option"]')]
  .map((o) => o.getAttribute('aria-label')));

describe('type to search', () => {
  it('Enter opens the best match for each query, files and applications alike', async () => {
    const p = await open();
    try {
      const cases = [
        ['lw', 'LibreOffice Writer.desktop'],
        ['writ', 'Writing notes.txt'],
        ['fwb', 'Firefox Web Browser.desktop'],
        ['jidu', '季度报告.docx'],
        ['jidubaogao', '季度报告.docx'],
        ['jdzj', '季度总结.pptx'],
        ['qqyy', 'QQ音乐.desktop'],
        ['zhongduan', '终端.desktop'],
        ['xingcheng', '行程安排.md'],
        ['hangcheng', '行程安排.md'],
        ['yhzd', '银行账单.pdf'],
        ['zhaopian', '照片'],
        ['proj', 'Projects'],
        ['changc', '长城.jpg']
      ];
      for (const [query, expected] of cases) {
        assert.equal(await p.page.evaluate(() => document.getElementById('itemFilterOverlay').hidden), true, query);
        await typeWord(p.page, query);
        assert.equal(await p.page.inputValue('#itemFilterInput'), query, 'every key landed in the field');
        await p.page.keyboard.press('Enter');
        const calls = await hostCalls(p.page, 'OpenDesktopItem');
        assert.deepEqual(calls.at(-1), [pathOf(expected)], query);
        assert.equal(await p.page.inputValue('#itemFilterInput'), '', 'opening clears the search');
      }
      assert.equal((await hostCalls(p.page, 'OpenDesktopItem')).length, cases.length);
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('ArrowDown then Enter opens the second match; the selection is announced', async () => {
    const p = await open();
    try {
      await typeWord(p.page, 'jidu');
      assert.deepEqual((await optionNames(p.page)).slice(0, 2), ['季度报告.docx', '季度总结.pptx']);
      const selected = () => p.page.evaluate(() => {
        const input = document.getElementById('itemFilterInput');
        const id = input.getAttribute('aria-activedescendant');
        const option = id ? document.getElementById(id) : null;
        return option ? [option.getAttribute('role'), option.getAttribute('aria-selected'), option.getAttribute('aria-label')] : null;
      });
      assert.deepEqual(await selected(), ['option', 'true', '季度报告.docx']);
      await p.page.keyboard.press('ArrowDown');
      assert.deepEqual(await selected(), ['option', 'true', '季度总结.pptx']);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('#itemFilterResults [aria-selected="true"]').length), 1);
      await p.page.keyboard.press('Enter');
      assert.deepEqual((await hostCalls(p.page, 'OpenDesktopItem')).at(-1), [pathOf('季度总结.pptx')]);
    } finally {
      await p.close();
    }
  });

  it('Escape clears the query, a second Escape asks the host to fold the panel', async () => {
    const p = await open();
    try {
      await typeWord(p.page, 'proj');
      await p.page.keyboard.press('Escape');
      assert.equal(await p.page.inputValue('#itemFilterInput'), '');
      assert.equal(await p.page.evaluate(() => document.getElementById('itemFilterOverlay').hidden), true);
      assert.equal((await hostCalls(p.page, 'CollapsePanel')).length, 0);
      await p.page.keyboard.press('Escape');
      assert.equal((await hostCalls(p.page, 'CollapsePanel')).length, 1);
    } finally {
      await p.close();
    }
  });

  it('what was opened lately comes first among equal matches', async () => {
    const p = await open();
    try {
      await typeWord(p.page, 'libre');
      assert.deepEqual((await optionNames(p.page)).slice(0, 2), ['LibreOffice Calc.desktop', 'LibreOffice Writer.desktop']);
      await p.page.keyboard.press('ArrowDown');
      await p.page.keyboard.press('Enter');
      await typeWord(p.page, 'libre');
      assert.deepEqual((await optionNames(p.page)).slice(0, 2), ['LibreOffice Writer.desktop', 'LibreOffice Calc.desktop']);
    } finally {
      await p.close();
    }
  });

  it('the tie-break follows the host\'s record of opens, and the page\'s old record moves there once', async () => {
    const writer = pathOf('LibreOffice Writer.desktop');
    const calc = pathOf('LibreOffice Calc.desktop');
    const old = [{ key: pathOf('Firefox Web Browser.desktop'), count: 1, last: 1 }];
    const p = await open({
      extra: {
        LoadRecentOpens: { result: [{ key: writer, count: 4, last: Date.now() }] },
        RecordRecentOpens: { result: null }
      },
      storage: { 'calventa.recentOpens.v1': JSON.stringify(old) }
    });
    try {
      await typeWord(p.page, 'libre');
      // The record comes in after the first key and the list is ranked again.
      await p.page.waitForFunction(() => document.querySelector('#itemFilterResults [role="option"]')?.getAttribute('aria-label') === 'LibreOffice Writer.desktop');
      assert.deepEqual((await optionNames(p.page)).slice(0, 2), ['LibreOffice Writer.desktop', 'LibreOffice Calc.desktop']);
      assert.equal((await hostCalls(p.page, 'LoadRecentOpens')).length, 1);
      await p.page.waitForFunction(() => window.localStorage.getItem('calventa.recentOpens.v1') === null);
      assert.deepEqual(await hostCalls(p.page, 'RecordRecentOpens'), [[old]]);
      await p.page.keyboard.press('ArrowDown');
      await p.page.keyboard.press('Enter');
      await p.page.waitForFunction(() => window.__host.calls.filter((c) => c.method === 'RecordRecentOpens').length === 2);
      const sent = (await hostCalls(p.page, 'RecordRecentOpens'))[1][0];
      assert.deepEqual(sent.map((o) => [o.key, o.count]), [[calc, 1]]);
      assert.equal(await p.page.evaluate(() => window.localStorage.getItem('calventa.recentOpens.v1')), null, 'the page keeps no copy');
    } finally {
      await p.close();
    }
  });

  it('keys with a modifier, and keys while a dialog is open, do not search', async () => {
    const p = await open();
    try {
      await p.page.keyboard.press('Control+a');
      await p.page.keyboard.press('Alt+x');
      assert.equal(await p.page.evaluate(() => document.getElementById('itemFilterOverlay').hidden), true);
      await p.page.evaluate(() => { document.getElementById('panelModal').hidden = false; });
      await p.page.keyboard.press('q');
      assert.equal(await p.page.evaluate(() => document.getElementById('itemFilterOverlay').hidden), true);
    } finally {
      await p.close();
    }
  });
});

describe('tiles from the keyboard', () => {
  it('arrows walk the current tab, Tab goes launcher, tab bar, items', async () => {
    const p = await open();
    try {
      await p.page.click('#tabBar .tab-button[data-tab="image"]');
      await p.page.evaluate(() => document.activeElement.blur());
      const focused = () => p.page.evaluate(() => {
        const node = document.activeElement;
        if (!node || node === document.body) return null;
        const name = node.querySelector('.desktop-item__name, .launcher-card__label, .tab-button__label');
        return [node.closest('#tabContent, #appSidebar, #tabBar').id, name ? name.textContent : ''];
      });
      await p.page.keyboard.press('ArrowDown');
      assert.deepEqual(await focused(), ['tabContent', '长城.jpg']);
      await p.page.keyboard.press('ArrowRight');
      assert.deepEqual(await focused(), ['tabContent', 'Image 00.png']);
      const perRow = await p.page.evaluate(() => {
        const cards = [...document.querySelectorAll('#tabContent .desktop-item')];
        return cards.filter((c) => c.getBoundingClientRect().top === cards[0].getBoundingClientRect().top).length;
      });
      await p.page.keyboard.press('ArrowDown');
      const below = await focused();
      assert.equal(below[0], 'tabContent');
      assert.equal(below[1], perRow === 1 ? 'Image 01.png' : 'Image ' + String(perRow).padStart(2, '0') + '.png');
      assert.equal(await p.page.evaluate(() => {
        const r = document.activeElement.getBoundingClientRect();
        const s = document.getElementById('contentScroll').getBoundingClientRect();
        return r.top >= s.top - 1 && r.bottom <= s.bottom + 1;
      }), true, 'the focused card is in view');
      await p.page.keyboard.press('Tab');
      assert.equal((await focused())[0], 'appSidebar');
      await p.page.keyboard.press('Tab');
      assert.deepEqual(await focused(), ['tabBar', 'Images']);
      await p.page.keyboard.press('Tab');
      assert.equal((await focused())[0], 'tabContent');
      await p.page.keyboard.press('Shift+Tab');
      assert.equal((await focused())[0], 'tabBar');
    } finally {
      await p.close();
    }
  });

  it('carries roles and names for screen readers', async () => {
    const p = await open();
    try {
      const roles = await p.page.evaluate(() => ({
        tabBar: document.getElementById('tabBar').getAttribute('role'),
        tabs: [...document.querySelectorAll('#tabBar .tab-button')].every((b) => b.getAttribute('role') === 'tab'),
        selectedTabs: document.querySelectorAll('#tabBar [aria-selected="true"]').length,
        panel: document.getElementById('tabContent').getAttribute('role'),
        launcher: document.getElementById('appSidebar').getAttribute('role'),
        launcherName: document.getElementById(document.getElementById('appSidebar').getAttribute('aria-labelledby')).textContent,
        tiles: [...document.querySelectorAll('#appSidebar .launcher-card__main')].every((t) => t.getAttribute('aria-label')),
        results: document.getElementById('itemFilterResults').getAttribute('role'),
        resultsName: document.getElementById('itemFilterResults').getAttribute('aria-label')
      }));
      assert.deepEqual(roles, {
        tabBar: 'tablist', tabs: true, selectedTabs: 1, panel: 'tabpanel', launcher: 'group', launcherName: 'Apps',
        tiles: true, results: 'listbox', resultsName: 'Search results'
      });
    } finally {
      await p.close();
    }
  });
});

describe('zh-CN', () => {
  it('finds by pinyin in the Chinese page', async () => {
    const p = await open({ locale: 'zh-CN' });
    try {
      await p.page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
      await typeWord(p.page, 'jdbg');
      assert.deepEqual((await optionNames(p.page))[0], '季度报告.docx');
      const dir = process.env.CALVENTA_KEYBOARD_SHOTS;
      if (dir) {
        fs.mkdirSync(dir, { recursive: true });
        await sleep(400);
        await p.page.screenshot({ path: path.join(dir, 'search-jdbg-zh-CN.png') });
        await p.page.keyboard.press('Escape');
        await typeWord(p.page, 'yinyue');
        await sleep(400);
        await p.page.screenshot({ path: path.join(dir, 'search-yinyue-zh-CN.png') });
      }
    } finally {
      await p.close();
    }
  });
});
