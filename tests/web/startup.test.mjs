import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';
import { makeItem } from './lib/inventory.mjs';

const env = useBrowser({ before, after });

describe('start-up', () => {
  it('subscribes, detects the locale, loads folders, then asks GetState once and applies it', async () => {
    const state = baseState({ orbLeft: 321, orbTop: 45 });
    const p = await openPage(env, { state });
    try {
      await sleep(50);
      const calls = await p.calls();
      assert.deepEqual(calls, [
        'on:calventa:state', 'GetSystemLocale', 'LoadAppFolders', 'GetAppFoldersModifiedUnixMilli', 'GetState'
      ]);
      const shown = await p.page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        rootClass: document.getElementById('panel').className,
        orbLeft: document.documentElement.style.getPropertyValue('--orb-left'),
        orbTop: document.documentElement.style.getPropertyValue('--orb-top'),
        cancel: document.getElementById('panelModalCancel').textContent,
        themeMode: document.documentElement.dataset.themeMode,
        theme: document.documentElement.dataset.theme,
        hotkey: document.getElementById('globalHotkeyButton').textContent,
        clock: document.getElementById('sidebarClock').textContent,
        date: document.getElementById('sidebarDate').textContent,
        desktopButton: document.getElementById('toggleDesktopButton').textContent
      }));
      assert.equal(shown.lang, 'zh-CN');
      assert.equal(shown.title, 'Calventa');
      assert.equal(shown.rootClass, 'panel panel--orb');
      assert.equal(shown.orbLeft, '321px');
      assert.equal(shown.orbTop, '45px');
      assert.equal(shown.cancel, '取消');
      assert.equal(shown.themeMode, 'dark');
      assert.equal(shown.theme, 'dark');
      assert.equal(shown.hotkey, 'Ctrl + Alt + Space');
      assert.match(shown.clock, /^\d{2}:\d{2}$/);
      assert.match(shown.date, /^\d{1,2}月\d{1,2}日 星期[日一二三四五六]$/);
      assert.equal(shown.desktopButton, '恢复桌面图标');
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('paints the hidden panel once after the first state, then leaves it transparent', async () => {
    const watch = () => {
      window.__warming = [];
      new MutationObserver((records) => {
        for (const r of records) {
          if (r.attributeName !== 'data-warming') continue;
          const view = r.target;
          window.__warming.push({ on: view.hasAttribute('data-warming'), hidden: view.hidden, items: document.querySelectorAll('#tabContent .desktop-item').length, opacity: getComputedStyle(view).opacity });
        }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-warming'] });
    };
    const items = [0, 1, 2].map((i) => makeItem(`folder ${i}`, { isDirectory: true, category: 'folder', icon: true }));
    for (const viewMode of ['orb', 'panel']) {
      const p = await openPage(env, { state: baseState({ viewMode, desktop: { ready: true, items } }), initScript: watch });
      try {
        await sleep(300);
        const seen = await p.page.evaluate(() => window.__warming);
        const view = await p.page.evaluate(() => ({ warming: document.getElementById('panelView').hasAttribute('data-warming'), opacity: getComputedStyle(document.getElementById('panelView')).opacity }));
        if (viewMode === 'orb') {
          // Drawn nearly transparent with the state's cards, then as before.
          assert.deepEqual(seen.map((x) => [x.on, x.hidden, x.items, x.opacity]), [[true, true, 3, '0.004'], [false, true, 3, '0']]);
          assert.deepEqual(view, { warming: false, opacity: '0' });
        } else {
          assert.deepEqual(seen, [], 'a panel that shows needs no such frame');
        }
        assert.deepEqual(p.pageErrors, []);
      } finally {
        await p.close();
      }
    }
  });

  it('asks for the state only after the folder load has settled', async () => {
    const methods = defaultMethods();
    methods.LoadAppFolders = { defer: true };
    const p = await openPage(env, { methods, waitForStart: false });
    try {
      await sleep(100);
      assert.ok(!(await p.calls()).includes('GetState'));
      await p.settle('LoadAppFolders', []);
      await p.page.waitForFunction(() => window.__page.latestState !== null);
      const calls = await p.calls();
      assert.equal(calls.filter((c) => c === 'GetState').length, 1);
      assert.ok(calls.indexOf('GetState') > calls.indexOf('LoadAppFolders'));
    } finally {
      await p.close();
    }
  });

  it('applies a state pushed before the folder load only after the load, in arrival order', async () => {
    const methods = defaultMethods();
    methods.LoadAppFolders = { defer: true };
    methods.GetState = { defer: true };
    const p = await openPage(env, { methods, waitForStart: false });
    try {
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'LoadAppFolders'));
      // An inventory still scanning: the folders are shown as loaded.
      const scanning = { ready: false, items: [] };
      await p.emit(baseState({ viewMode: 'panel', panelPlacement: 'right', desktop: scanning }));
      await p.emit(baseState({ viewMode: 'settings', desktop: scanning }));
      await sleep(80);
      let view = await p.page.evaluate(() => ({
        cls: document.getElementById('panel').className,
        latest: window.__page.latestState
      }));
      assert.equal(view.cls, 'panel panel--orb');
      assert.equal(view.latest, null);

      const stored = [{ id: 'f1', name: '  Tools ', items: [{ path: '/apps/a.desktop', name: 'A' }], itemPaths: ['/apps/b.desktop'] }];
      await p.settle('LoadAppFolders', stored);
      await p.page.waitForFunction(() => window.__page.latestState !== null);
      await sleep(20);
      view = await p.page.evaluate(() => ({
        cls: document.getElementById('panel').className,
        folders: window.__page.appFolders,
        settingsHidden: document.getElementById('settingsView').hidden
      }));
      assert.equal(view.cls, 'panel panel--settings');
      assert.equal(view.settingsHidden, false);
      assert.deepEqual(view.folders, [{
        id: 'f1', name: 'Tools',
        items: [{ path: '/apps/a.desktop', name: 'A', iconDataURI: '' }, { path: '/apps/b.desktop', name: '', iconDataURI: '' }],
        itemPaths: ['/apps/a.desktop', '/apps/b.desktop']
      }]);
    } finally {
      await p.close();
    }
  });

  it('still applies states when the folder load fails, using the local copy', async () => {
    const methods = defaultMethods(baseState({ viewMode: 'panel', desktop: { ready: false, items: [] } }));
    methods.LoadAppFolders = { error: 'read app folders: permission denied' };
    const local = [{ id: 'local-1', name: 'Local', items: [], itemPaths: ['/x/y.desktop'] }];
    const p = await openPage(env, {
      methods,
      storage: { 'calventa.appFolders.v2': JSON.stringify(local), 'calventa.appFolders.savedAt.v1': '5' }
    });
    try {
      const view = await p.page.evaluate(() => ({
        cls: document.getElementById('panel').className,
        folders: window.__page.appFolders.map((f) => [f.id, f.itemPaths])
      }));
      assert.equal(view.cls, 'panel panel--panel');
      assert.deepEqual(view.folders, [['local-1', ['/x/y.desktop']]]);
      assert.ok(p.consoleMessages.some((m) => m.type === 'error' && m.text.startsWith('LoadAppFolders failed:')));
    } finally {
      await p.close();
    }
  });

  it('keeps the newer local folder copy and pushes it to the store', async () => {
    const methods = defaultMethods(baseState({ desktop: { ready: false, items: [] } }));
    methods.LoadAppFolders = { result: [{ id: 'store', name: 'Store', items: [], itemPaths: [] }] };
    methods.GetAppFoldersModifiedUnixMilli = { result: 1000 };
    const local = [{ id: 'mine', name: 'Mine', items: [], itemPaths: ['/p'] }];
    const p = await openPage(env, {
      methods,
      storage: { 'calventa.appFolders.v2': JSON.stringify(local), 'calventa.appFolders.savedAt.v1': '2000' }
    });
    try {
      await sleep(30);
      const saved = await p.page.evaluate(() => window.__host.calls.filter((c) => c.method === 'SaveAppFolders').map((c) => c.args[0]));
      assert.equal(saved.length, 1);
      assert.deepEqual(saved[0].map((f) => f.id), ['mine']);
    } finally {
      await p.close();
    }
  });

  it('shows states in the order the host numbered them: an older push or a late answer is dropped', async () => {
    const methods = defaultMethods();
    methods.GetState = { defer: true };
    const p = await openPage(env, { methods, waitForStart: false });
    const view = () => p.page.evaluate(() => ({
      cls: document.getElementById('panel').className,
      seq: window.__page.latestState && window.__page.latestState.seq
    }));
    try {
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'GetState'));
      await p.emit(baseState({ seq: 3, viewMode: 'panel' }));
      await p.page.waitForFunction(() => window.__page.latestState && window.__page.latestState.seq === 3);
      // The answer was built before push 3 and arrives after it.
      await p.settle('GetState', baseState({ seq: 2, viewMode: 'settings' }));
      await sleep(60);
      assert.deepEqual(await view(), { cls: 'panel panel--panel', seq: 3 });
      // A push older than the state shown is dropped as well.
      await p.emit(baseState({ seq: 1, viewMode: 'orb' }));
      await sleep(60);
      assert.deepEqual(await view(), { cls: 'panel panel--panel', seq: 3 });
      await p.emit(baseState({ seq: 4, viewMode: 'orb' }));
      await p.page.waitForFunction(() => window.__page.latestState.seq === 4);
      assert.deepEqual(await view(), { cls: 'panel panel--orb', seq: 4 });
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('logs a failing GetState and keeps running', async () => {
    const methods = defaultMethods();
    methods.GetState = { error: 'state unavailable' };
    const p = await openPage(env, { methods, waitForStart: false });
    try {
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'GetState'));
      await sleep(30);
      assert.ok(p.consoleMessages.some((m) => m.type === 'error' && m.text.includes('GetState failed:')));
      assert.deepEqual(p.pageErrors, []);
      await p.emit(baseState({ viewMode: 'panel' }));
      await p.page.waitForFunction(() => document.getElementById('panel').classList.contains('panel--panel'));
    } finally {
      await p.close();
    }
  });

  it('loads nothing from outside its own origin and finds every asset', async () => {
    const p = await openPage(env, {});
    try {
      await p.page.waitForLoadState('networkidle');
      const images = await p.page.evaluate(() => Array.from(document.images).map((img) => [img.getAttribute('src'), img.naturalWidth, img.naturalHeight]));
      assert.ok(images.length >= 2);
      for (const [src, w, h] of images) {
        assert.ok(!/^[a-z]+:|^\//i.test(src), 'relative url ' + src);
        // Drawn at about 48 to 64 px: the 64 px render, never the 1254 px original.
        assert.deepEqual([w, h], [64, 64], src);
      }
      const sheets = await p.page.evaluate(() => Array.from(document.styleSheets).map((s) => s.cssRules.length));
      assert.ok(sheets[0] > 50);
      assert.deepEqual(p.foreignRequests, []);
      const orb = await p.page.evaluate(() => fetch('assets/calventa-orb.png').then((r) => r.status));
      assert.equal(orb, 200);
      // The originals stay in the bundle; the page just never draws them.
      const original = await p.page.evaluate(() => fetch('assets/calventa-app-icon.png').then((r) => r.status));
      assert.equal(original, 200);
    } finally {
      await p.close();
    }
  });

  it('draws the brand icon from its double-size render on a double-density screen', async () => {
    const p = await openPage(env, { deviceScaleFactor: 2 });
    try {
      await p.page.waitForLoadState('networkidle');
      // A 2x candidate reports its size in CSS pixels: 64, from 128 real ones.
      const images = await p.page.evaluate(() => Array.from(document.images).map((img) => [img.currentSrc.replace(/^.*\//, ''), img.naturalWidth]));
      assert.ok(images.length >= 2);
      for (const image of images) assert.deepEqual(image, ['calventa-app-icon-128.png', 64]);
      const pixels = await p.page.evaluate(() => new Promise((resolve, reject) => {
        const img = new Image();
        img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
        img.onerror = reject;
        img.src = 'assets/calventa-app-icon-128.png';
      }));
      assert.deepEqual(pixels, [128, 128]);
      // The faint picture behind a sparse folder tile is the same small render.
      await p.emit(baseState({ viewMode: 'panel' }));
      const background = await p.page.evaluate(() => {
        const probe = document.createElement('div');
        probe.className = 'launcher-card__icon launcher-card__icon--folder-illustrated';
        document.body.appendChild(probe);
        const value = getComputedStyle(probe, '::before').backgroundImage;
        probe.remove();
        return value;
      });
      assert.match(background, /calventa-app-icon-(64|128)\.png/);
      assert.doesNotMatch(background, /calventa-app-icon\.png/);
    } finally {
      await p.close();
    }
  });

  it('starts without a host bridge and reports the missing bridge without throwing', async () => {
    const context = await env.browser.newContext({ viewport: { width: 793, height: 423 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(String(err)));
    try {
      await page.goto(env.origin + '/index.html');
      await sleep(100);
      assert.deepEqual(errors, []);
      assert.equal(await page.evaluate(() => document.getElementById('panel').className), 'panel panel--orb');
    } finally {
      await context.close();
    }
  });
});

describe('the shipped bundle', () => {
  it('starts on its own: subscribes, loads, applies the state and draws the platform texts', async () => {
    const state = baseState({ viewMode: 'settings', orbLeft: 12, orbTop: 34, autoStartEnabled: true });
    const p = await openPage(env, { state, bundle: 'built', platform: 'linux', waitForStart: false });
    try {
      await p.page.waitForFunction(() => document.getElementById('panel').className === 'panel panel--settings');
      const calls = await p.calls();
      assert.deepEqual(calls, [
        'on:calventa:state', 'GetSystemLocale', 'LoadAppFolders', 'GetAppFoldersModifiedUnixMilli', 'GetState'
      ]);
      const shown = await p.page.evaluate(() => ({
        testHooks: typeof window.__page,
        lang: document.documentElement.lang,
        autoStart: document.getElementById('autoStartButton').textContent,
        orbLeft: document.documentElement.style.getPropertyValue('--orb-left')
      }));
      assert.deepEqual(shown, { testHooks: 'undefined', lang: 'zh-CN', autoStart: '关闭登录时自动启动', orbLeft: '12px' });
      assert.deepEqual(p.pageErrors, []);
      assert.deepEqual(p.foreignRequests, []);
    } finally {
      await p.close();
    }
  });
});
