import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });
const here = path.dirname(fileURLToPath(import.meta.url));
const KEY_GROUPS = 'common|orb|sidebar|weather|panel|tab|source|search|modal|folder|dialog|category|settings|status';

function staticTexts(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    cancel: document.getElementById('panelModalCancel').textContent,
    orbLabel: document.getElementById('orbButton').getAttribute('aria-label'),
    placeholder: document.getElementById('itemFilterInput').getAttribute('placeholder'),
    refreshTitle: document.getElementById('sidebarRefreshButton').getAttribute('title'),
    hint: document.getElementById('itemFilterHint').innerHTML,
    desktopButton: document.getElementById('toggleDesktopButton').textContent,
    date: document.getElementById('sidebarDate').textContent
  }));
}

describe('locale detection', () => {
  const cases = [
    { name: 'English host locale', answer: { result: 'en_US.UTF-8' }, browser: 'zh-CN', want: 'en-US' },
    { name: 'Taiwan Chinese with underscore', answer: { result: 'zh_TW' }, browser: 'en-US', want: 'zh-CN' },
    { name: 'upper-case Chinese tag', answer: { result: 'ZH-HK' }, browser: 'en-US', want: 'zh-CN' },
    { name: 'French host locale', answer: { result: 'fr-FR' }, browser: 'zh-CN', want: 'en-US' },
    { name: 'empty answer, German browser', answer: { result: '' }, browser: 'de-DE', want: 'en-US' },
    { name: 'empty answer, Chinese browser', answer: { result: '   ' }, browser: 'zh-CN', want: 'zh-CN' },
    { name: 'method missing, Chinese browser', answer: null, browser: 'zh-CN', want: 'zh-CN' },
    { name: 'method missing, German browser', answer: null, browser: 'de-DE', want: 'en-US' },
    { name: 'method fails, Chinese browser', answer: { error: 'locale unavailable' }, browser: 'zh-SG', want: 'zh-CN', warns: true },
    { name: 'method fails, English browser', answer: { error: 'locale unavailable' }, browser: 'en-GB', want: 'en-US', warns: true }
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const methods = defaultMethods(baseState({ desktopIconsHidden: true }));
      if (c.answer) methods.GetSystemLocale = c.answer; else delete methods.GetSystemLocale;
      const p = await openPage(env, { methods, locale: c.browser });
      try {
        await sleep(30);
        const s = await staticTexts(p.page);
        assert.equal(s.lang, c.want);
        if (c.want === 'en-US') {
          assert.equal(s.cancel, 'Cancel');
          assert.equal(s.orbLabel, 'Hover to expand, drag to move');
          assert.equal(s.placeholder, 'Search file name, path, app or app folder');
          assert.equal(s.refreshTitle, 'Refresh');
          assert.equal(s.hint, 'Press <kbd>Esc</kbd> to close');
          // The state applied before or after detection shows English texts.
          assert.equal(s.desktopButton, 'Restore desktop icons');
          assert.doesNotMatch(s.date, /月/);
        } else {
          assert.equal(s.cancel, '取消');
          assert.equal(s.orbLabel, '悬浮展开，按住移动');
          assert.equal(s.hint, '按 <kbd>Esc</kbd> 关闭');
          assert.equal(s.desktopButton, '恢复桌面图标');
        }
        const warned = p.consoleMessages.some((m) => m.type === 'warning'
          && m.text.startsWith('GetSystemLocale failed, falling back to navigator.language:'));
        assert.equal(warned, Boolean(c.warns));
        const calls = await p.calls();
        assert.equal(calls.includes('GetSystemLocale'), Boolean(c.answer));
        assert.deepEqual(p.pageErrors, []);
      } finally {
        await p.close();
      }
    });
  }

  it('re-applies the last state when the locale changes after it', async () => {
    const methods = defaultMethods(baseState({ autoStartEnabled: true }));
    methods.GetSystemLocale = { defer: true };
    const p = await openPage(env, { methods, waitForStart: false });
    try {
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'GetSystemLocale'));
      await p.emit(baseState({ autoStartEnabled: true }));
      await p.page.waitForFunction(() => window.__page.latestState !== null);
      assert.equal(await p.page.evaluate(() => document.getElementById('autoStartButton').textContent), '关闭开机自启');
      await p.settle('GetSystemLocale', 'en-US');
      await p.page.waitForFunction(() => document.documentElement.lang === 'en-US');
      assert.equal(await p.page.evaluate(() => document.getElementById('autoStartButton').textContent), 'Disable startup with Windows');
    } finally {
      await p.close();
    }
  });

  // Laid out in the markup's language, the hidden panel would load fonts the
  // page in its own language never shows; it waits for the locale, and a
  // failed detection wakes it too.
  for (const c of [{ name: 'answered', answer: 'en-US', lang: 'en-US' }, { name: 'failed', failed: true, lang: 'zh-CN' }]) {
    it('lays the hidden panel out only once the locale is known (' + c.name + ')', async () => {
      const methods = defaultMethods(baseState());
      methods.GetSystemLocale = { defer: true };
      const p = await openPage(env, { methods, waitForStart: false, locale: 'zh-CN' });
      try {
        await p.page.waitForFunction(() => window.__host.calls.some((call) => call.method === 'GetSystemLocale'));
        await p.emit(baseState({ viewMode: 'orb' }));
        const look = () => p.page.evaluate(() => {
          const view = document.getElementById('panelView');
          return { dormant: view.hasAttribute('data-dormant'), skipped: getComputedStyle(view).contentVisibility };
        });
        assert.deepEqual(await look(), { dormant: true, skipped: 'hidden' });
        await p.settle('GetSystemLocale', c.failed ? 'no locale' : c.answer, Boolean(c.failed));
        await p.page.waitForFunction(() => !document.getElementById('panelView').hasAttribute('data-dormant'));
        assert.deepEqual(await look(), { dormant: false, skipped: 'visible' });
        assert.equal(await p.page.evaluate(() => document.documentElement.lang), c.lang);
      } finally {
        await p.close();
      }
    });
  }

  it('switching to the active locale translates the markup but does not re-apply the state', async () => {
    const methods = defaultMethods(baseState({ desktopIconsHidden: true, autoStartEnabled: true }));
    methods.GetSystemLocale = { result: 'en-US' };
    const p = await openPage(env, { methods });
    try {
      await sleep(30);
      const texts = () => p.page.evaluate(() => [
        document.getElementById('toggleDesktopButton').textContent,
        document.getElementById('autoStartButton').textContent
      ]);
      assert.deepEqual(await texts(), ['Restore desktop icons', 'Disable startup with Windows']);
      await p.page.evaluate(() => window.__page.setLocale('en_GB'));
      assert.deepEqual(await texts(), ['Toggle desktop icons', 'Enable startup with Windows']);
      await p.emit(baseState({ desktopIconsHidden: true, autoStartEnabled: true }));
      await sleep(20);
      assert.deepEqual(await texts(), ['Restore desktop icons', 'Disable startup with Windows']);
    } finally {
      await p.close();
    }
  });
});

describe('texts', () => {
  let p;
  before(async () => { p = await openPage(env, {}); });
  after(async () => { await p.close(); });

  it('normalizes locale names to the two known tags', async () => {
    const cases = [
      ['zh_TW', 'zh-CN'], ['ZH-CN', 'zh-CN'], [' zh-Hant-HK ', 'zh-CN'], ['zh', 'zh-CN'],
      ['fr-FR', 'en-US'], ['en-GB', 'en-US'], ['', 'en-US'], [null, 'en-US'], [undefined, 'en-US'], ['ja_JP', 'en-US']
    ];
    const got = await p.page.evaluate((list) => list.map(([raw]) => window.__page.normalizeLocale(raw)), cases);
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  it('looks texts up with fallback and fills placeholders as plain values', async () => {
    const got = await p.page.evaluate(() => {
      const t = window.__page.t;
      return [
        t('common.ok'),
        t('weather.condition.' + 'hailstorm'),
        t('no.such.key'),
        t('sidebar.appAndFolderCount', { apps: 3, folders: 1 }),
        t('sidebar.matchedEntries', { count: '$& {count} $1' }),
        t('dialog.organize.noNew', { detail: '{detail}' }),
        t('dialog.organize.doneBody', { moved: 2, groups: 1, created: 0, skipped: '' }),
        t('sidebar.title', { unused: 'x' })
      ];
    });
    assert.deepEqual(got, [
      '知道了',
      'weather.condition.hailstorm',
      'no.such.key',
      '3 个应用 · 1 个文件夹',
      '$& {count} $1 个匹配入口',
      '没有需要整理的新应用。\n{detail}',
      '已整理 2 个应用到 1 个分类文件夹（新建 0 个）。',
      '应用'
    ]);
    const twice = await p.page.evaluate(() => {
      window.__page.I18N_DICTIONARIES['zh-CN']['test.twice'] = '{a}-{a}-{b}';
      return window.__page.t('test.twice', { a: 'x', b: '{a}' });
    });
    assert.equal(twice, 'x-x-{a}');
  });

  it('reads attribute lists and skips broken pieces', async () => {
    const got = await p.page.evaluate(() => {
      const el = document.createElement('div');
      el.setAttribute('data-i18n-attr', 'aria-label:sidebar.refresh;title:sidebar.refresh; :common.ok;data-x:;;  ;:;data-y : common.cancel ');
      const holder = document.createElement('div');
      holder.appendChild(el);
      window.__page.applyStaticTranslations(holder);
      return Array.from(el.attributes).map((a) => [a.name, a.value]).filter(([n]) => n !== 'data-i18n-attr');
    });
    assert.deepEqual(got, [['aria-label', '刷新'], ['title', '刷新'], ['data-y', '取消']]);
  });

  it('lets dictionary markup through only as a few harmless tags', async () => {
    const got = await p.page.evaluate(() => {
      const d = window.__page.I18N_DICTIONARIES['zh-CN'];
      d['test.markup'] = 'a <kbd>Esc</kbd> <img src=x onerror="window.__bad=1"><script>window.__bad=2</script><b onclick="x()">bold</b>';
      const el = document.createElement('p');
      el.setAttribute('data-i18n-html', 'test.markup');
      const holder = document.createElement('div');
      holder.appendChild(el);
      document.body.appendChild(holder);
      window.__page.applyStaticTranslations(holder);
      const html = el.innerHTML;
      holder.remove();
      return { html, bad: window.__bad };
    });
    await sleep(50);
    assert.equal(got.html, 'a <kbd>Esc</kbd> window.__bad=2<b>bold</b>');
    assert.equal(await p.page.evaluate(() => window.__bad), undefined);
  });

  it('has the same keys in both dictionaries and the exact texts of the tables', async () => {
    const dicts = await p.page.evaluate(() => window.__page.I18N_DICTIONARIES);
    const zh = dicts['zh-CN'];
    const en = dicts['en-US'];
    delete zh['test.twice']; delete zh['test.markup'];
    assert.deepEqual(Object.keys(zh).sort(), Object.keys(en).sort());
    for (const [key, text] of Object.entries(zh)) {
      assert.ok(typeof text === 'string' && text.trim() !== '', 'zh ' + key);
      assert.ok(typeof en[key] === 'string' && en[key].trim() !== '', 'en ' + key);
      assert.match(key, new RegExp('^(' + KEY_GROUPS + ')\\.'), key);
    }
    const expected = JSON.parse(fs.readFileSync(path.join(here, 'fixtures', 'texts.json'), 'utf8'));
    for (const [key, [zhText, enText]] of Object.entries(expected)) {
      assert.equal(zh[key], zhText, 'zh ' + key);
      assert.equal(en[key], enText, 'en ' + key);
    }
    const markup = Object.entries(zh).filter(([, v]) => /[<>]/.test(v)).map(([k]) => k);
    assert.deepEqual(markup, ['search.hint']);
  });
});

describe('texts that name the platform', () => {
  const cases = [
    {
      name: 'Linux, Chinese', platform: 'linux', locale: 'zh-CN',
      autostart: ['开启登录时自动启动', '关闭登录时自动启动'],
      description: '设置呼出面板的快捷键、桌面图标的显示和登录时自动启动。',
      confirm: '移到废纸篓',
      body: '确定要删除「Notes.txt」吗？\n会移到废纸篓，需要时可以从那里还原。'
    },
    {
      name: 'Linux, English', platform: 'linux', locale: 'en-US',
      autostart: ['Enable start when you log in', 'Disable start when you log in'],
      description: 'Set the shortcut that opens the panel, the desktop icons and whether to start when you log in.',
      confirm: 'Move to Trash',
      body: 'Are you sure you want to delete "Notes.txt"?\nIt will be moved to the Trash and can be restored from there.'
    },
    {
      name: 'Windows, Chinese', platform: 'windows', locale: 'zh-CN',
      autostart: ['开启开机自启', '关闭开机自启'],
      description: '设置呼出面板的快捷键、桌面图标的显示和开机自启。',
      confirm: '移到回收站',
      body: '确定要删除「Notes.txt」吗？\n会移到 Windows 回收站，需要时可以从那里还原。'
    },
    {
      name: 'no platform named, English', platform: undefined, locale: 'en-US',
      autostart: ['Enable startup with Windows', 'Disable startup with Windows'],
      description: 'Set the shortcut that opens the panel, the desktop icons and startup with Windows.',
      confirm: 'Move to Recycle Bin',
      body: 'Are you sure you want to delete "Notes.txt"?\nIt will be moved to the Windows Recycle Bin and can be restored from there.'
    }
  ];
  for (const c of cases) {
    it(c.name + ': autostart button, settings text and delete confirmation', async () => {
      const methods = defaultMethods(baseState({ viewMode: 'settings', autoStartEnabled: false }));
      methods.GetSystemLocale = { result: c.locale };
      const p = await openPage(env, { methods, platform: c.platform, locale: c.locale });
      try {
        await p.page.waitForFunction((lang) => document.documentElement.lang === lang, c.locale);
        const button = () => p.page.evaluate(() => document.getElementById('autoStartButton').textContent);
        await p.page.waitForFunction((want) => document.getElementById('autoStartButton').textContent === want, c.autostart[0]);
        await p.emit(baseState({ viewMode: 'settings', autoStartEnabled: true }));
        await p.page.waitForFunction((want) => document.getElementById('autoStartButton').textContent === want, c.autostart[1]);
        assert.equal(await button(), c.autostart[1]);
        assert.equal(await p.page.evaluate(() => document.querySelector('[data-i18n="settings.actionsDescription"]').textContent), c.description);
        await p.page.evaluate(() => {
          const P = window.__page;
          P.panelConfirm(P.t('dialog.deleteItem.title'), P.t('dialog.deleteItem.body', { label: 'Notes.txt' }),
            { confirmLabel: P.t('dialog.deleteItem.confirm'), danger: true });
        });
        await p.page.waitForFunction(() => !document.getElementById('panelModal').hidden);
        const dialog = await p.page.evaluate(() => ({
          body: document.getElementById('panelModalBody').textContent,
          confirm: document.getElementById('panelModalConfirm').textContent
        }));
        assert.deepEqual(dialog, { body: c.body, confirm: c.confirm });
        assert.deepEqual(p.pageErrors, []);
      } finally {
        await p.close();
      }
    });
  }
});
