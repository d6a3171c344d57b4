import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, rootStyle, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });

function viewSnapshot(page) {
  return page.evaluate(() => ({
    root: document.getElementById('panel').className,
    orb: document.getElementById('orbView').hidden,
    panel: document.getElementById('panelView').hidden,
    settings: document.getElementById('settingsView').hidden,
    shell: document.getElementById('panelShell').className,
    orbDisplay: getComputedStyle(document.getElementById('orbButton')).display
  }));
}

describe('views and placement', () => {
  it('shows exactly the view of each mode', async () => {
    const p = await openPage(env, {});
    try {
      const cases = [
        { mode: 'orb', root: 'panel panel--orb', hidden: [false, true, true], orbDisplay: 'block' },
        { mode: 'panel', root: 'panel panel--panel', hidden: [true, false, true], orbDisplay: 'block' },
        { mode: 'settings', root: 'panel panel--settings', hidden: [true, true, false], orbDisplay: 'none' },
        { mode: '', root: 'panel panel--orb', hidden: [false, true, true], orbDisplay: 'block' },
        { mode: 'dock', root: 'panel', hidden: [true, true, true], orbDisplay: 'block' }
      ];
      for (const c of cases) {
        await p.page.evaluate((m) => window.__page.updateState(Object.assign({}, window.__page.latestState, { viewMode: m })), c.mode);
        const v = await viewSnapshot(p.page);
        assert.equal(v.root, c.root, c.mode);
        assert.deepEqual([v.orb, v.panel, v.settings], c.hidden, c.mode);
        assert.equal(v.orbDisplay, c.orbDisplay, c.mode);
      }
    } finally {
      await p.close();
    }
  });

  it('places the panel frame on the side the state names', async () => {
    const p = await openPage(env, { viewport: { width: 859, height: 500 } });
    try {
      const cases = [
        { placement: 'right', shell: 'panel-shell panel-shell--right' },
        { placement: 'left', shell: 'panel-shell panel-shell--left' },
        { placement: '', shell: 'panel-shell panel-shell--left' },
        { placement: 'up', shell: 'panel-shell panel-shell--left' }
      ];
      for (const c of cases) {
        await p.emit(baseState({ viewMode: 'panel', panelPlacement: c.placement }));
        await sleep(20);
        const v = await viewSnapshot(p.page);
        assert.equal(v.shell, c.shell, c.placement);
        const frame = await p.page.evaluate(() => {
          const r = document.getElementById('panelWrap').getBoundingClientRect();
          return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
        });
        // 859 / 1718 = 0.5: a 792 x 460 frame, vertically centred.
        assert.ok(Math.abs(frame.top - 20) < 0.6 && Math.abs(frame.bottom - 480) < 0.6, JSON.stringify(frame));
        if (c.placement === 'right') assert.ok(Math.abs(frame.right - 859) < 0.6, JSON.stringify(frame));
        else assert.ok(Math.abs(frame.left) < 0.6 && Math.abs(frame.right - 792) < 0.6, JSON.stringify(frame));
      }
      const canvas = await p.page.evaluate(() => {
        const r = document.getElementById('panelCanvas').getBoundingClientRect();
        return [r.width, r.height];
      });
      assert.deepEqual(canvas.map(Math.round), [792, 460]);
    } finally {
      await p.close();
    }
  });

  it('keeps an open folder dialog across panel states and closes it when leaving the panel', async () => {
    const methods = Object.assign(defaultMethods(), { LoadAppFolders: { result: [{ id: 'f1', name: 'Tools', items: [], itemPaths: [] }] } });
    const p = await openPage(env, { methods });
    try {
      await p.emit(baseState({ viewMode: 'panel' }));
      await sleep(20);
      await p.page.evaluate(() => {
        window.__page.launcher.model.openFolderId = 'f1';
        window.__page.launcher.renderPanel();
        const menu = document.createElement('div');
        menu.className = 'app-folder-context-menu';
        document.getElementById('panelCanvas').appendChild(menu);
      });
      const count = () => p.page.evaluate(() => document.querySelectorAll('.app-folder-dialog-backdrop').length);
      await p.emit(baseState({ viewMode: 'panel', panelPlacement: 'right' }));
      await sleep(20);
      assert.equal(await count(), 1);
      await p.emit(baseState({ viewMode: 'orb' }));
      await sleep(20);
      assert.equal(await count(), 0);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('.app-folder-context-menu').length), 0);
    } finally {
      await p.close();
    }
  });

  it('switches to the orb at once on CalventaPrepareCollapse and keeps the window layout', async () => {
    const p = await openPage(env, {});
    try {
      await p.emit(baseState({ viewMode: 'panel', orbLeft: 20, orbTop: 194 }));
      await sleep(20);
      const sizeBefore = await rootStyle(p.page, '--orb-size');
      await p.page.evaluate(() => window.CalventaPrepareCollapse(738, 190));
      const v = await viewSnapshot(p.page);
      assert.equal(v.root, 'panel panel--orb');
      assert.deepEqual([v.orb, v.panel, v.settings], [false, true, true]);
      assert.equal(await rootStyle(p.page, '--orb-left'), '738px');
      assert.equal(await rootStyle(p.page, '--orb-top'), '190px');
      const shellOffset = await p.page.evaluate(() => document.getElementById('panelShell').style.getPropertyValue('--orb-left'));
      assert.equal(shellOffset, '738px');
      assert.equal(await rootStyle(p.page, '--orb-size'), sizeBefore);
      const box = await p.page.locator('#orbButton').boundingBox();
      assert.ok(Math.abs(box.x - 738) < 2 && Math.abs(box.y - 190) < 2, JSON.stringify(box));
    } finally {
      await p.close();
    }
  });

  it('draws negative orb offsets at 0 and ignores offsets that are not numbers', async () => {
    const p = await openPage(env, {});
    try {
      const cases = [
        { left: 100, top: 50, want: ['100px', '50px'] },
        { left: -12, top: -3, want: ['0px', '0px'] },
        { left: 64.5, top: 7, want: ['64.5px', '7px'] },
        { left: '90', top: 10, want: ['64.5px', '7px'] },
        { left: null, top: null, want: ['64.5px', '7px'] },
        { left: 30, top: undefined, want: ['64.5px', '7px'] },
        { left: Number.NaN, top: 1, want: ['64.5px', '7px'] }
      ];
      for (const c of cases) {
        await p.page.evaluate(([l, t]) => window.CalventaPrepareCollapse(l, t), [c.left, c.top]);
        assert.deepEqual([await rootStyle(p.page, '--orb-left'), await rootStyle(p.page, '--orb-top')], c.want, JSON.stringify(c));
      }
      await p.emit(baseState({ orbLeft: -40, orbTop: 12 }));
      await sleep(20);
      assert.deepEqual([await rootStyle(p.page, '--orb-left'), await rootStyle(p.page, '--orb-top')], ['0px', '12px']);
      await p.emit(Object.assign(baseState(), { orbLeft: 'x', orbTop: 12 }));
      await sleep(20);
      assert.deepEqual([await rootStyle(p.page, '--orb-left'), await rootStyle(p.page, '--orb-top')], ['0px', '12px']);
    } finally {
      await p.close();
    }
  });

  it('fits the design into the window: shell, orb and settings scales', async () => {
    const cases = [
      { vp: [793, 423], state: { viewMode: 'orb', orbLeft: 738, orbTop: 194 }, scale: Math.min(793 / 1718, 423 / 920), offset: ['738px', '194px'] },
      { vp: [860, 720], state: { viewMode: 'settings', orbLeft: 0, orbTop: 0 }, scale: Math.min(860 / 1718, 720 / 920), settings: 1 },
      { vp: [430, 720], state: { viewMode: 'settings', orbLeft: 0, orbTop: 0 }, scale: Math.min(430 / 1718, 720 / 920), settings: 0.5 },
      { vp: [114, 114], state: { viewMode: 'orb', orbLeft: 30, orbTop: 30 }, scale: 1.5, offset: ['0px', '0px'], orbPx: 114 },
      { vp: [115, 114], state: { viewMode: 'orb', orbLeft: 30, orbTop: 30 }, scale: Math.min(115 / 1718, 114 / 920), offset: ['30px', '30px'] },
      { vp: [114, 115], state: { viewMode: 'orb', orbLeft: 30, orbTop: 30 }, scale: Math.min(114 / 1718, 115 / 920), offset: ['30px', '30px'] },
      { vp: [100, 100], state: { viewMode: 'panel', orbLeft: 30, orbTop: 30 }, scale: Math.min(100 / 1718, 100 / 920), offset: ['30px', '30px'] }
    ];
    for (const c of cases) {
      const p = await openPage(env, { viewport: { width: c.vp[0], height: c.vp[1] }, state: baseState(c.state) });
      try {
        const got = await p.page.evaluate(() => {
          const s = document.documentElement.style;
          return ['--orb-size', '--panel-scale', '--panel-frame-width', '--panel-frame-height', '--settings-scale',
            '--settings-frame-width', '--settings-frame-height', '--orb-left', '--orb-top'].map((n) => s.getPropertyValue(n));
        });
        const label = JSON.stringify(c.vp) + ' ' + c.state.viewMode;
        assert.equal(got[0], (76 * c.scale).toFixed(2) + 'px', label);
        assert.equal(got[1], c.scale.toFixed(4), label);
        assert.equal(got[2], (1584 * c.scale).toFixed(2) + 'px', label);
        assert.equal(got[3], (920 * c.scale).toFixed(2) + 'px', label);
        const settingsScale = Math.min(c.vp[0] / 860, c.vp[1] / 720);
        assert.equal(got[4], settingsScale.toFixed(4), label);
        if (c.settings) assert.equal(Number(got[4]), c.settings, label);
        assert.deepEqual([got[5], got[6]], [c.vp[0] + 'px', c.vp[1] + 'px'], label);
        if (c.offset) assert.deepEqual([got[7], got[8]], c.offset, label);
        if (c.orbPx) {
          const box = await p.page.locator('#orbButton').boundingBox();
          assert.ok(Math.abs(box.width - c.orbPx) < 1.5 && Math.abs(box.x) < 2, label + JSON.stringify(box));
        }
      } finally {
        await p.close();
      }
    }
  });

  it('runs the compact-orb layout for CalventaPrepareCompactOrb and again on resize', async () => {
    const p = await openPage(env, { viewport: { width: 100, height: 90 }, state: baseState({ viewMode: 'panel', orbLeft: 40, orbTop: 20 }) });
    try {
      await p.page.evaluate(() => window.CalventaPrepareCompactOrb());
      assert.equal(await p.page.evaluate(() => document.getElementById('panel').className), 'panel panel--orb');
      assert.equal(await rootStyle(p.page, '--orb-size'), (76 * Math.min(100 / 76, 90 / 76)).toFixed(2) + 'px');
      assert.deepEqual([await rootStyle(p.page, '--orb-left'), await rootStyle(p.page, '--orb-top')], ['0px', '0px']);

      await p.emit(baseState({ viewMode: 'panel', orbLeft: 40, orbTop: 20 }));
      await sleep(20);
      await p.page.setViewportSize({ width: 1718, height: 920 });
      await p.page.waitForFunction(() => document.documentElement.style.getPropertyValue('--panel-scale') === '1.0000');
      assert.equal(await rootStyle(p.page, '--panel-frame-width'), '1584.00px');
    } finally {
      await p.close();
    }
  });

  // A change of view must not restyle the whole panel: no rule keys on the
  // root's view class, and hiding the panel changes nothing its elements
  // inherit. Only the orb and the dialog layer follow the view themselves.
  it('restyles only what follows the view when the view changes', async () => {
    const p = await openPage(env, {});
    try {
      const found = await p.page.evaluate(() => {
        const keyed = [];
        const walk = (rules) => {
          for (const rule of rules) {
            if (rule.selectorText && /\.panel--(orb|panel|settings)\b/.test(rule.selectorText)) keyed.push(rule.selectorText);
            if (rule.cssRules) walk(rule.cssRules);
          }
        };
        for (const sheet of document.styleSheets) walk(sheet.cssRules);
        return keyed;
      });
      assert.deepEqual(found, []);
      for (const mode of ['orb', 'settings', 'panel']) {
        await p.emit(baseState({ viewMode: mode }));
        await sleep(20);
        const look = await p.page.evaluate(() => {
          const deep = document.querySelector('#panelCanvas .info-sidebar');
          const style = getComputedStyle(deep);
          return {
            inherited: [style.visibility, style.pointerEvents],
            followers: [document.getElementById('orbButton').dataset.view, document.getElementById('panelModal').dataset.view]
          };
        });
        assert.deepEqual(look, { inherited: ['visible', 'auto'], followers: [mode, mode] }, mode);
      }
    } finally {
      await p.close();
    }
  });

  it('settings controls follow the state', async () => {
    const p = await openPage(env, {});
    try {
      const cases = [
        { s: { desktopIconsHidden: true, autoStartEnabled: true, uiSizePercent: 37, globalHotkey: 'Ctrl+Shift+K', themeMode: 'light' },
          want: ['恢复桌面图标', '关闭开机自启', '50', '50%', 'Ctrl + Shift + K', 'light', 'light'] },
        { s: { desktopIconsHidden: false, autoStartEnabled: false, uiSizePercent: 999, globalHotkey: '', themeMode: 'bogus' },
          want: ['隐藏桌面图标', '开启开机自启', '180', '180%', 'Ctrl + Alt + Space', 'system', 'dark'] },
        { s: { uiSizePercent: '120', themeMode: 'dark' }, want: [null, null, '100', '100%', null, 'dark', 'dark'] },
        { s: { uiSizePercent: 122.5 }, want: [null, null, '125', '123%', null, null, null] }
      ];
      for (const c of cases) {
        await p.emit(baseState(c.s));
        await sleep(20);
        const got = await p.page.evaluate(() => [
          document.getElementById('toggleDesktopButton').textContent,
          document.getElementById('autoStartButton').textContent,
          document.getElementById('uiSizeInput').value,
          document.getElementById('uiSizeValue').textContent,
          document.getElementById('globalHotkeyButton').textContent,
          document.documentElement.dataset.themeMode,
          document.documentElement.dataset.theme
        ]);
        c.want.forEach((w, i) => { if (w !== null) assert.equal(got[i], w, JSON.stringify(c.s) + ' #' + i); });
      }
      const pressed = await p.page.evaluate(() => Array.from(document.querySelectorAll('[data-theme-option]'))
        .map((b) => [b.dataset.themeOption, b.getAttribute('aria-pressed'), b.classList.contains('segmented-control__button--active')]));
      assert.deepEqual(pressed, [['system', 'false', false], ['light', 'false', false], ['dark', 'true', true]]);
    } finally {
      await p.close();
    }
  });
});
