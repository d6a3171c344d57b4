import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });

const ICON = (n) => 'data:image/svg+xml,' + encodeURIComponent(
  `<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="hsl(${n * 37 % 360},70%,50%)"/></svg>`);

function appItem(name, file, extra = {}) {
  const path = '/usr/share/applications/' + file;
  return Object.assign({
    id: path, name, path, pathURI: 'file://' + path, source: 'start_pinned', kind: 'shortcut',
    category: 'application', extension: '.desktop', isDirectory: false, modifiedUnix: 1, iconDataURI: ICON(name.length)
  }, extra);
}

const NAMES = ['Alpha', 'Beta', 'Gamma', 'Delta', 'Epsilon', 'Zeta', 'Eta', 'Theta', 'Iota', 'Kappa', 'Lambda', 'Mu', 'Nu', 'Xi'];
const APPS = NAMES.map((n) => appItem(n, n.toLowerCase() + '.desktop'));
const P = (name) => '/usr/share/applications/' + name.toLowerCase() + '.desktop';
const folderRecord = (id, name, names) => ({
  id, name, itemPaths: names.map(P), items: names.map((n) => ({ path: P(n), name: n, iconDataURI: ICON(n.length) }))
});

// The orb where the expanded window has it, right of the panel: not over a tile.
function panelState(items = APPS, extra = {}) {
  return baseState(Object.assign({ viewMode: 'panel', orbLeft: 1598, orbTop: 422, desktop: { ready: true, items } }, extra));
}

// A viewport at scale 1 (the whole 1718 x 920 design shell).
const FULL = { width: 1718, height: 920 };

async function open(options = {}) {
  const state = options.state || panelState();
  const methods = Object.assign(defaultMethods(state), {
    GetSystemLocale: { result: options.locale || 'en-US' }, OpenDesktopItem: { result: null }, SetDraggingOut: { result: null }
  },
    options.methods || {});
  const p = await openPage(env, Object.assign({ viewport: FULL, platform: 'linux', locale: 'en-US' }, options, { methods, state }));
  await p.page.waitForFunction(() => document.querySelectorAll('#appSidebar .launcher-card').length > 0
    || window.__page.latestState.desktop.items.length === 0);
  return p;
}

// Synthetic drags: one DataTransfer per drag, events at a fraction of the
// target's width. Returns whether each drag-over/drop was accepted.
async function drag(page, steps) {
  return page.evaluate((list) => {
    const find = (sel) => {
      const node = document.querySelector(sel);
      if (!node) throw new Error('no element ' + sel);
      return node;
    };
    const out = [];
    for (const step of list) {
      if (step.op === 'start') {
        window.__dt = new DataTransfer();
        find(step.sel).dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: window.__dt }));
        out.push([...window.__dt.types]);
        continue;
      }
      if (step.op === 'foreign') {
        window.__dt = new DataTransfer();
        window.__dt.setData('text/uri-list', 'file:///home/u/file.txt');
        continue;
      }
      const node = step.op === 'end' && step.sel === null ? null : find(step.sel);
      const r = node ? node.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
      const init = {
        bubbles: true, cancelable: true, dataTransfer: window.__dt,
        clientX: r.left + r.width * (step.fx == null ? 0.5 : step.fx), clientY: r.top + r.height / 2
      };
      const type = { over: 'dragover', drop: 'drop', end: 'dragend', leave: 'dragleave' }[step.op];
      const event = new DragEvent(type, init);
      (node || window).dispatchEvent(event);
      out.push(event.defaultPrevented);
    }
    return out;
  }, steps);
}

const tileSel = (key) => `#appSidebar .launcher-card[data-entry-key="${key}"]:not([hidden]) .launcher-card__main`;
const appSel = (name) => tileSel('app:' + P(name));
const keys = (page) => page.evaluate(() => [...document.querySelectorAll('#appSidebar .launcher-card:not([hidden])')].map((c) => c.dataset.entryKey));
const folders = (page) => page.evaluate(() => window.__page.launcher.model.folders.map((f) => ({ name: f.name, paths: f.itemPaths })));
const calls = (p, method) => p.page.evaluate((m) => window.__host.calls.filter((c) => c.method === m).map((c) => c.args), method);

describe('launcher tiles', () => {
  it('an empty launcher says so in a sentence, gone with the first application', async () => {
    const p = await open({ state: panelState([]) });
    try {
      const note = () => p.page.evaluate(() => [...document.querySelectorAll('#appSidebar > *')].map((n) => n.className + ': ' + n.textContent));
      await p.page.waitForFunction(() => document.querySelector('#appSidebar .launcher-empty'));
      assert.deepEqual(await note(), ['launcher-empty: No applications found. The apps of your system menu show up here.']);
      await p.emit(panelState());
      await p.page.waitForFunction(() => document.querySelectorAll('#appSidebar .launcher-card').length > 0);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('#appSidebar .launcher-empty').length), 0);
    } finally {
      await p.close();
    }
  });

  it('shows folders first with a 3 x 3 preview and a count badge', async () => {
    const one = folderRecord('f1', 'Solo', ['Alpha']);
    const twelve = folderRecord('f12', 'Many', NAMES.slice(1, 13));
    const p = await open({ methods: { LoadAppFolders: { result: [one, twelve] }, GetAppFoldersModifiedUnixMilli: { result: 5 } } });
    try {
      assert.deepEqual(await keys(p.page), ['folder:f12', 'folder:f1', 'app:' + P('Xi')]);
      const look = await p.page.evaluate(() => [...document.querySelectorAll('.launcher-card--folder')].map((card) => ({
        cls: card.querySelector('.launcher-card__icon').className,
        minis: card.querySelectorAll('.launcher-card__mini').length,
        icons: card.querySelectorAll('.launcher-card__mini img').length,
        empty: card.querySelectorAll('.launcher-card__mini--empty').length,
        badge: card.querySelector('.launcher-card__badge').textContent,
        label: card.querySelector('.launcher-card__label').textContent
      })));
      assert.deepEqual(look[0], { cls: 'launcher-card__icon launcher-card__icon--folder', minis: 9, icons: 9, empty: 0, badge: '12', label: 'Many' });
      assert.deepEqual(look[1], { cls: 'launcher-card__icon launcher-card__icon--folder launcher-card__icon--folder-illustrated', minis: 9, icons: 1, empty: 8, badge: '1', label: 'Solo' });
      assert.equal(await p.page.textContent('#appSidebarMeta'), '14 apps · 2 folders');
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });
});

describe('states that change no tile', () => {
  it('keep the tiles; a new icon, a new application or a folder change redraw them', async () => {
    const p = await open();
    try {
      const mark = () => p.page.evaluate(() => { window.__tile = document.querySelector('#appSidebar .launcher-card'); });
      const kept = () => p.page.evaluate(() => window.__tile.isConnected && document.querySelector('#appSidebar .launcher-card') === window.__tile);
      await mark();
      await p.emit(panelState(JSON.parse(JSON.stringify(APPS))));
      await sleep(30);
      assert.equal(await kept(), true, 'a fresh copy of the same applications keeps the tiles');

      const icons = JSON.parse(JSON.stringify(APPS));
      icons[0].iconDataURI = ICON(99);
      await p.emit(panelState(icons));
      await sleep(30);
      assert.equal(await kept(), false, 'a new icon redraws');
      assert.equal(await p.page.getAttribute(appSel('Alpha') + ' img', 'src'), ICON(99));

      await mark();
      await p.emit(panelState(icons.concat([appItem('Omega', 'omega.desktop')])));
      await sleep(30);
      assert.equal(await kept(), false, 'a new application redraws');
      assert.ok((await keys(p.page)).includes('app:' + P('Omega')));

      // A folder made from two tiles: the launcher redraws at once.
      await mark();
      await drag(p.page, [{ op: 'start', sel: appSel('Beta') }, { op: 'over', sel: appSel('Gamma') }, { op: 'drop', sel: appSel('Gamma') }, { op: 'end', sel: null }]);
      await p.page.waitForFunction(() => document.querySelector('#appSidebar .launcher-card--folder') !== null);
      assert.equal(await kept(), false);
    } finally {
      await p.close();
    }
  });

  it('keep the grid where the user scrolled it when they redraw', async () => {
    const many = [];
    for (let i = 0; i < 120; i += 1) many.push(appItem('App ' + String(i).padStart(3, '0'), 'app' + i + '.desktop'));
    const p = await open({ state: panelState(many) });
    try {
      await p.page.evaluate(() => { document.getElementById('appSidebar').scrollTop = 400; });
      await p.page.waitForFunction(() => document.getElementById('appSidebar').scrollTop === 400);
      await sleep(50);
      const changed = JSON.parse(JSON.stringify(many));
      changed[5].iconDataURI = ICON(77);
      await p.emit(panelState(changed));
      await sleep(50);
      assert.equal(await p.page.evaluate(() => document.getElementById('appSidebar').scrollTop), 400);
    } finally {
      await p.close();
    }
  });
});

describe('drag and drop on the launcher', () => {
  it('has 28 px edge zones on 100 px tiles and 36 px on 200 px tiles', async () => {
    const p = await open();
    try {
      for (const width of [100, 200]) {
        await p.page.evaluate((w) => {
          document.getElementById('appSidebar').style.gridTemplateColumns = `repeat(4, ${w}px)`;
        }, width);
        const real = await p.page.evaluate((sel) => document.querySelector(sel).getBoundingClientRect().width, appSel('Beta'));
        assert.equal(Math.round(real), width);
        const edge = width === 100 ? 28 : 36;
        const probe = async (px) => {
          await drag(p.page, [{ op: 'start', sel: appSel('Alpha') }]);
          const [accepted] = await drag(p.page, [{ op: 'over', sel: appSel('Beta'), fx: px / width }]);
          const cls = await p.page.evaluate((sel) => document.querySelector(sel).className, appSel('Beta'));
          await drag(p.page, [{ op: 'end', sel: appSel('Alpha') }]);
          return { accepted, cls };
        };
        const before = await probe(edge - 1);
        assert.match(before.cls, /reorder-before/);
        const middle = await probe(width / 2);
        assert.match(middle.cls, /drop-target/);
        const after = await probe(width - edge + 1);
        assert.match(after.cls, /reorder-after/);
      }
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('[class*="reorder-"], .launcher-card__main--drop-target').length), 0);
    } finally {
      await p.close();
    }
  });

  it('makes a folder "A · B" from two apps and opens it; moves a third in', async () => {
    const p = await open();
    try {
      const types = await drag(p.page, [{ op: 'start', sel: appSel('Alpha') }]);
      assert.deepEqual(types[0].sort(), ['application/x-calventa-launcher-path', 'text/plain'], 'no text/uri-list');
      const [, dropped] = await drag(p.page, [{ op: 'over', sel: appSel('Beta') }, { op: 'drop', sel: appSel('Beta') }]);
      assert.equal(dropped, true);
      await drag(p.page, [{ op: 'end', sel: null }]);
      assert.deepEqual(await folders(p.page), [{ name: 'Alpha · Beta', paths: [P('Beta'), P('Alpha')] }]);
      await p.page.waitForSelector('.app-folder-dialog-backdrop');
      assert.equal(await p.page.textContent('.app-folder-dialog__title'), 'Alpha · Beta');
      assert.equal(await p.page.getAttribute('.app-folder-dialog__title-button', 'aria-label'), 'Rename folder');
      const id = await p.page.evaluate(() => window.__page.launcher.model.folders[0].id);
      await drag(p.page, [{ op: 'start', sel: appSel('Gamma') }, { op: 'over', sel: tileSel('folder:' + id) },
        { op: 'drop', sel: tileSel('folder:' + id) }, { op: 'end', sel: null }]);
      assert.deepEqual((await folders(p.page))[0].paths, [P('Beta'), P('Alpha'), P('Gamma')]);
      const saved = await calls(p, 'SaveAppFolders');
      assert.deepEqual(saved.at(-1)[0][0].itemPaths, [P('Beta'), P('Alpha'), P('Gamma')]);
      const dragging = await calls(p, 'SetDraggingOut');
      assert.deepEqual(dragging.map((a) => a[0]), [true, false, true, false], 'every launcher drag tells the host');
    } finally {
      await p.close();
    }
  });

  it('reorders by the edges and keeps the order', async () => {
    const p = await open({ state: panelState(APPS.slice(0, 4)) });
    try {
      await drag(p.page, [{ op: 'start', sel: appSel('Delta') }, { op: 'over', sel: appSel('Alpha'), fx: 0.05 },
        { op: 'drop', sel: appSel('Alpha'), fx: 0.05 }, { op: 'end', sel: null }]);
      const want = ['Delta', 'Alpha', 'Beta', 'Gamma'].map((n) => 'app:' + P(n));
      assert.deepEqual(await keys(p.page), want);
      assert.deepEqual(JSON.parse(await p.page.evaluate(() => localStorage.getItem('calventa.launcherOrder.v1'))), want);
    } finally {
      await p.close();
    }
  });
});

describe('a real mouse drag', () => {
  it('offers only "move" and the page types, and merges on the middle of a tile', async () => {
    const p = await open({ state: panelState(APPS.slice(0, 3)) });
    try {
      await p.page.evaluate(() => {
        window.__seen = [];
        window.addEventListener('dragover', (e) => {
          window.__seen.push({ effect: e.dataTransfer.effectAllowed, types: [...e.dataTransfer.types] });
        }, true);
      });
      const box = async (sel) => p.page.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }, sel);
      const from = await box(appSel('Alpha'));
      const to = await box(appSel('Gamma'));
      await p.page.mouse.move(from.x, from.y);
      await p.page.mouse.down();
      await p.page.mouse.move(from.x + 20, from.y, { steps: 4 });
      await p.page.mouse.move(to.x, to.y, { steps: 8 });
      await p.page.mouse.up();
      await p.page.waitForSelector('.app-folder-dialog-backdrop');
      const seen = await p.page.evaluate(() => window.__seen);
      assert.ok(seen.length > 0);
      assert.equal(seen.at(-1).effect, 'move');
      assert.ok(!seen.at(-1).types.includes('text/uri-list'));
      assert.ok(seen.at(-1).types.includes('application/x-calventa-launcher-path'));
      assert.deepEqual(await folders(p.page), [{ name: 'Alpha · Gamma', paths: [P('Gamma'), P('Alpha')] }]);
    } finally {
      await p.close();
    }
  });
});

async function openWithFolder(extra = {}) {
  const folder = folderRecord('f1', 'Tools', ['Alpha', 'Beta']);
  const p = await open(Object.assign({
    methods: Object.assign({ LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 } }, extra.methods || {})
  }, extra.options || {}));
  await p.page.evaluate(() => document.querySelector('[data-entry-key="folder:f1"] .launcher-card__main').click());
  await p.page.waitForSelector('.app-folder-dialog-backdrop');
  return p;
}
const dialogTile = (name) => `.app-folder-dialog__app[data-path="${P(name)}"] .app-folder-dialog__app-main`;

describe('pulling an application out of a folder', () => {
  it('onto empty launcher space: out of the folder, the panel kept open meanwhile', async () => {
    const p = await openWithFolder();
    try {
      await drag(p.page, [{ op: 'start', sel: dialogTile('Alpha') }]);
      await sleep(30);
      const mid = await p.page.evaluate(() => ({
        hidden: document.querySelector('.app-folder-dialog-backdrop').hidden,
        open: window.__page.launcher.model.openFolderId
      }));
      assert.deepEqual(mid, { hidden: true, open: null }, 'the dialog is out of the way but still holds the tile');
      assert.deepEqual((await calls(p, 'SetDraggingOut')).map((a) => a[0]), [true]);
      const [accepted] = await drag(p.page, [{ op: 'over', sel: '#appSidebar' }, { op: 'drop', sel: '#appSidebar' }]);
      assert.equal(accepted, true);
      await sleep(20);
      assert.deepEqual(await folders(p.page), [{ name: 'Tools', paths: [P('Beta')] }]);
      assert.ok((await keys(p.page)).includes('app:' + P('Alpha')));
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('.app-folder-dialog-backdrop').length), 0);
      assert.deepEqual((await calls(p, 'SetDraggingOut')).map((a) => a[0]), [true, false]);
    } finally {
      await p.close();
    }
  });

  it('outside the window (the drag just ends): out of the folder', async () => {
    const p = await openWithFolder();
    try {
      await drag(p.page, [{ op: 'start', sel: dialogTile('Beta') }]);
      await sleep(30);
      await drag(p.page, [{ op: 'end', sel: '.app-folder-dialog-backdrop ' + dialogTile('Beta') }]);
      assert.deepEqual(await folders(p.page), [{ name: 'Tools', paths: [P('Alpha')] }]);
      assert.deepEqual((await calls(p, 'SetDraggingOut')).map((a) => a[0]), [true, false]);
    } finally {
      await p.close();
    }
  });

  it('onto its own folder tile: stays and the dialog opens again', async () => {
    const p = await openWithFolder();
    try {
      await drag(p.page, [{ op: 'start', sel: dialogTile('Alpha') }]);
      await sleep(30);
      await drag(p.page, [{ op: 'over', sel: tileSel('folder:f1') }, { op: 'drop', sel: tileSel('folder:f1') }]);
      await sleep(20);
      assert.deepEqual(await folders(p.page), [{ name: 'Tools', paths: [P('Alpha'), P('Beta')] }]);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('.app-folder-dialog-backdrop:not([hidden])').length), 1);
    } finally {
      await p.close();
    }
  });

  it('onto the left edge of a standalone app: out of the folder and right before it', async () => {
    const p = await openWithFolder({ options: { state: panelState(APPS.slice(0, 4)) } });
    try {
      await drag(p.page, [{ op: 'start', sel: dialogTile('Alpha') }]);
      await sleep(30);
      await drag(p.page, [{ op: 'over', sel: appSel('Delta'), fx: 0.05 }, { op: 'drop', sel: appSel('Delta'), fx: 0.05 }]);
      await sleep(20);
      assert.deepEqual(await folders(p.page), [{ name: 'Tools', paths: [P('Beta')] }]);
      const k = await keys(p.page);
      assert.equal(k.indexOf('app:' + P('Alpha')) + 1, k.indexOf('app:' + P('Delta')));
    } finally {
      await p.close();
    }
  });
});

describe('nothing sticks after a drag', () => {
  it('a cancelled drag changes nothing and clicks open again after 250 ms', async () => {
    const p = await open({ state: panelState(APPS.slice(0, 3)) });
    try {
      await drag(p.page, [{ op: 'start', sel: appSel('Alpha') }, { op: 'over', sel: appSel('Beta'), fx: 0.5 },
        { op: 'leave', sel: appSel('Beta') }, { op: 'end', sel: appSel('Alpha') }]);
      // The click that ends a drag comes right after it.
      await p.page.evaluate((sel) => document.querySelector(sel).click(), appSel('Beta'));
      const look = await p.page.evaluate(() => document.querySelectorAll('.launcher-card__main--dragging, .launcher-card__main--drop-target').length);
      assert.equal(look, 0);
      assert.deepEqual(await folders(p.page), []);
      assert.equal((await calls(p, 'OpenDesktopItem')).length, 0, 'the click that ends a drag opens nothing');
      await sleep(300);
      await p.page.click(appSel('Beta'));
      assert.deepEqual(await calls(p, 'OpenDesktopItem'), [[P('Beta')]]);
    } finally {
      await p.close();
    }
  });

  it('a state mid-drag keeps the dragged tile until its drag ends', async () => {
    const p = await open({ state: panelState(APPS.slice(0, 3)) });
    try {
      await drag(p.page, [{ op: 'start', sel: appSel('Alpha') }]);
      await p.emit(panelState(APPS.slice(0, 4)));
      await sleep(20);
      const mid = await p.page.evaluate(() => ({
        held: document.querySelectorAll('#appSidebar .launcher-card[data-held-for-drag][hidden]').length,
        marked: document.querySelectorAll('#appSidebar .launcher-card:not([hidden]) .launcher-card__main--dragging').length
      }));
      assert.deepEqual(mid, { held: 1, marked: 1 });
      await drag(p.page, [{ op: 'end', sel: '#appSidebar .launcher-card[data-held-for-drag] .launcher-card__main' }]);
      const after = await p.page.evaluate(() => ({
        held: document.querySelectorAll('[data-held-for-drag]').length,
        marked: document.querySelectorAll('.launcher-card__main--dragging').length
      }));
      assert.deepEqual(after, { held: 0, marked: 0 });
      assert.deepEqual((await calls(p, 'SetDraggingOut')).map((a) => a[0]), [true, false]);
    } finally {
      await p.close();
    }
  });

  it('a drag whose end never comes is over at the next press; a file from outside is not taken for it', async () => {
    const p = await openWithFolder();
    try {
      await drag(p.page, [{ op: 'start', sel: dialogTile('Alpha') }]);
      await sleep(30);
      // The source vanishes for good: its dragend cannot arrive.
      await p.page.evaluate(() => document.querySelectorAll('.app-folder-dialog-backdrop').forEach((n) => n.remove()));
      await p.page.mouse.move(5, 5);
      await p.page.mouse.down();
      await p.page.mouse.up();
      assert.deepEqual((await calls(p, 'SetDraggingOut')).map((a) => a[0]), [true, false]);
      await drag(p.page, [{ op: 'foreign' }]);
      const [accepted, dropped] = await drag(p.page, [{ op: 'over', sel: appSel('Gamma') }, { op: 'drop', sel: appSel('Gamma') }]);
      assert.deepEqual([accepted, dropped], [false, false]);
      const fresh = await p.page.evaluate(() => window.__page.launcher.model.folders.length);
      assert.equal(fresh, 1, 'no folder made of a stale application');
    } finally {
      await p.close();
    }
  });
});

describe('the folder dialog', () => {
  it('is patched in place by states: same element, scroll kept, renamed title', async () => {
    const many = folderRecord('f1', 'Tools', NAMES);
    const p = await open({ methods: { LoadAppFolders: { result: [many] }, GetAppFoldersModifiedUnixMilli: { result: 5 } } });
    try {
      await p.page.click(tileSel('folder:f1'));
      await p.page.waitForSelector('.app-folder-dialog__grid-scroll');
      await p.page.evaluate(() => {
        window.__dialog = document.querySelector('.app-folder-dialog-backdrop');
        const scroll = document.querySelector('.app-folder-dialog__grid-scroll');
        scroll.style.maxHeight = '120px';
        scroll.scrollTop = 60;
      });
      const renamed = APPS.map((a) => (a.name === 'Beta' ? Object.assign({}, a, { name: 'Beta 2' }) : a));
      await p.emit(panelState(renamed));
      await sleep(30);
      const look = await p.page.evaluate(() => ({
        same: document.querySelector('.app-folder-dialog-backdrop') === window.__dialog,
        top: document.querySelector('.app-folder-dialog__grid-scroll').scrollTop,
        names: [...document.querySelectorAll('.app-folder-dialog__app-name')].slice(0, 2).map((n) => n.textContent)
      }));
      assert.deepEqual(look, { same: true, top: 60, names: ['Alpha', 'Beta 2'] });
      await p.page.click('.app-folder-dialog__title-button');
      await p.page.waitForSelector('#panelModal:not([hidden])');
      await p.page.fill('#panelModalInput', '  Work  ');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => document.querySelector('.app-folder-dialog__title').textContent === 'Work');
      assert.equal(await p.page.evaluate(() => document.querySelector('.app-folder-dialog-backdrop') === window.__dialog), true);
    } finally {
      await p.close();
    }
  });

  it('labels the rename button in the active language', async () => {
    for (const [locale, label] of [['en-US', 'Rename folder'], ['zh-CN', '重命名文件夹']]) {
      const p = await openWithFolder({ options: { locale } });
      try {
        assert.equal(await p.page.getAttribute('.app-folder-dialog__title-button', 'aria-label'), label);
      } finally {
        await p.close();
      }
    }
  });

  it('Escape closes the context menu first, then the dialog', async () => {
    const p = await openWithFolder();
    try {
      await p.page.click(dialogTile('Alpha'), { button: 'right' });
      assert.equal(await p.page.locator('.app-folder-context-menu').count(), 1);
      await p.page.keyboard.press('Escape');
      assert.equal(await p.page.locator('.app-folder-context-menu').count(), 0);
      assert.equal(await p.page.locator('.app-folder-dialog-backdrop').count(), 1);
      await p.page.keyboard.press('Escape');
      await p.page.waitForFunction(() => document.querySelectorAll('.app-folder-dialog-backdrop').length === 0);
    } finally {
      await p.close();
    }
  });
});

describe('saving folders', () => {
  it('ten quick changes: one save at a time, the last list wins, a reload keeps it', async () => {
    const p = await open({ methods: { SaveAppFolders: { defer: true } } });
    try {
      await p.page.evaluate(() => {
        const { model } = window.__page.launcher;
        for (let i = 0; i < 10; i += 1) model.createFolder('Folder ' + i);
      });
      await sleep(20);
      const pending = () => p.page.evaluate(() => (window.__host.pending.SaveAppFolders || []).length);
      assert.equal(await pending(), 1, 'one save in flight');
      await p.settle('SaveAppFolders', null);
      await sleep(20);
      assert.equal(await pending(), 1, 'then only the latest list');
      await p.settle('SaveAppFolders', null);
      await sleep(20);
      const saved = await calls(p, 'SaveAppFolders');
      assert.equal(saved.length, 2);
      assert.equal(saved[1][0].length, 10);
      await p.page.reload();
      await p.page.waitForFunction(() => window.__page && window.__page.latestState !== null);
      await sleep(50);
      const names = await p.page.evaluate(() => window.__page.launcher.model.folders.map((f) => f.name));
      assert.deepEqual(names, Array.from({ length: 10 }, (_, i) => 'Folder ' + i));
    } finally {
      await p.close();
    }
  });

  it('a full local storage still saves to the store and leaves no stale copy', async () => {
    const p = await open({ storage: { 'calventa.appFolders.v2': '[{"id":"old","name":"Stale"}]', 'calventa.appFolders.savedAt.v1': '1' } });
    try {
      const filled = await p.page.evaluate(() => {
        // Fill to the last byte: halve the chunk at each refusal.
        let size = 256 * 1024;
        let n = 0;
        let refused = '';
        while (size >= 1) {
          try {
            localStorage.setItem('filler.' + (n += 1), 'x'.repeat(size));
          } catch (err) {
            refused = err.name;
            size = Math.floor(size / 2);
          }
        }
        return refused;
      });
      assert.equal(filled, 'QuotaExceededError');
      const result = await p.page.evaluate(() => window.__page.launcher.model.createFolder('Fresh ' + 'y'.repeat(20)).ok);
      assert.equal(result, true);
      await sleep(30);
      const saved = await calls(p, 'SaveAppFolders');
      assert.ok(saved.at(-1)[0].some((f) => f.name.startsWith('Fresh')), 'the store got the change');
      const local = await p.page.evaluate(() => [localStorage.getItem('calventa.appFolders.v2'), localStorage.getItem('calventa.appFolders.savedAt.v1')]);
      assert.deepEqual(local, [null, null], 'no stale local copy left to win a later start');
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });
});

describe('organize from the button', () => {
  const linuxApps = [
    appItem('Firefox', 'firefox.desktop', { classifierText: 'Firefox Network;WebBrowser; firefox' }),
    appItem('Files', 'org.gnome.Nautilus.desktop', { classifierText: 'Files GNOME;GTK;Utility;Core;FileManager; nautilus' }),
    appItem('GIMP', 'gimp.desktop', { classifierText: 'GIMP Graphics;2DGraphics; gimp-2.10' }),
    appItem('Mystery', 'mystery.desktop', { classifierText: 'Mystery' })
  ];
  const answer = async (page) => {
    await page.waitForSelector('#panelModal:not([hidden])');
    const text = await page.textContent('#panelModalBody');
    await page.click('#panelModalConfirm');
    await page.waitForFunction(() => document.getElementById('panelModal').hidden || true);
    await sleep(120);
    return text;
  };

  it('asks, groups by category, says what it did; the second run finds nothing new', async () => {
    const p = await open({ state: panelState(linuxApps) });
    try {
      await p.page.click('#organizeAppsButton');
      const summary = await answer(p.page);
      assert.match(summary, /Files|System \(1\)/);
      assert.match(summary, /System \(1\), Browsers \(1\), Design & Create \(1\)/);
      const done = await answer(p.page);
      assert.equal(done, 'Moved 3 apps into 3 category folders (created 3), leaving 1 unrecognized app independent.');
      const k = await keys(p.page);
      assert.equal(k.length, 4);
      assert.deepEqual(await p.page.evaluate(() => [...document.querySelectorAll('.launcher-card--folder .launcher-card__label')].map((n) => n.textContent)),
        ['Browsers', 'Design & Create', 'System'], 'folders first, in rule order');
      await p.page.click('#organizeAppsButton');
      const second = await answer(p.page);
      assert.equal(second, 'No new apps to organize.\n1 unsorted app did not match any built-in category rules.');
      assert.equal((await folders(p.page)).length, 3);
    } finally {
      await p.close();
    }
  });
});

describe('menus and the header', () => {
  it('dissolves a folder from its tile menu after confirmation', async () => {
    const folder = folderRecord('f1', 'Tools', ['Alpha', 'Beta']);
    const p = await open({ methods: { LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 } } });
    try {
      await p.page.click(tileSel('folder:f1'), { button: 'right' });
      await p.page.click('.app-folder-context-menu__item--danger');
      await p.page.waitForSelector('#panelModal:not([hidden])');
      assert.match(await p.page.textContent('#panelModalBody'), /Dissolve "Tools"\?/);
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => window.__page.launcher.model.folders.length === 0);
      assert.ok((await keys(p.page)).includes('app:' + P('Alpha')));
    } finally {
      await p.close();
    }
  });

  it('counts matching entries under a filter, a folder shown for one matching app', async () => {
    const folder = folderRecord('f1', 'Tools', ['Alpha', 'Beta']);
    const p = await open({ methods: { LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 } } });
    try {
      await p.page.evaluate(() => { document.getElementById('itemFilterInput').value = 'beta'; });
      await p.emit(panelState());
      await sleep(30);
      assert.deepEqual(await keys(p.page), ['folder:f1']);
      assert.equal(await p.page.textContent('#appSidebarMeta'), '1 matching entry');
    } finally {
      await p.close();
    }
  });
});

describe('more launcher commands', () => {
  it('a dragged folder only reorders, left half before, right half after', async () => {
    const folder = folderRecord('f1', 'Tools', ['Alpha']);
    const p = await open({
      state: panelState(APPS.slice(0, 3)),
      methods: { LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 } }
    });
    try {
      const [types] = await drag(p.page, [{ op: 'start', sel: tileSel('folder:f1') }]);
      assert.deepEqual(types.sort(), ['application/x-calventa-launcher-folder', 'text/plain']);
      const cls = () => p.page.evaluate((s) => document.querySelector(s).className, appSel('Gamma'));
      const [accepted] = await drag(p.page, [{ op: 'over', sel: appSel('Gamma'), fx: 0.45 }]);
      assert.equal(accepted, true);
      assert.match(await cls(), /reorder-before/, 'the middle does not merge a folder');
      await drag(p.page, [{ op: 'over', sel: appSel('Gamma'), fx: 0.55 }]);
      assert.match(await cls(), /reorder-after/);
      await drag(p.page, [{ op: 'drop', sel: appSel('Gamma'), fx: 0.55 }, { op: 'end', sel: null }]);
      assert.deepEqual(await keys(p.page), ['app:' + P('Beta'), 'app:' + P('Gamma'), 'folder:f1']);
      assert.equal((await folders(p.page)).length, 1, 'folders never merge');
    } finally {
      await p.close();
    }
  });

  it('creates a folder from "+", refusing a name that differs only in case and spaces', async () => {
    const folder = folderRecord('f1', 'Tools', ['Alpha']);
    const p = await open({ methods: { LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 } } });
    try {
      await p.page.click('#createAppFolderButton');
      await p.page.waitForSelector('#panelModal:not([hidden])');
      await p.page.fill('#panelModalInput', '  tOOLS ');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => document.getElementById('panelModalTitle').textContent === 'Name already in use');
      await p.page.click('#panelModalConfirm');
      await p.page.click('#createAppFolderButton');
      await p.page.waitForFunction(() => !document.getElementById('panelModal').hidden && document.getElementById('panelModalInput').value === 'My apps');
      await p.page.fill('#panelModalInput', 'Games 🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮🎮');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForSelector('.app-folder-dialog__empty');
      const names = (await folders(p.page)).map((f) => f.name);
      assert.equal(names.length, 2);
      assert.equal(Array.from(names[1]).length, 24, 'cut to 24 code points');
      assert.ok(!/[\ud800-\udbff]$/.test(names[1]));
    } finally {
      await p.close();
    }
  });

  it('deleting an app keeps its folder place when the delete fails, and drops it after success', async () => {
    const folder = folderRecord('f1', 'Tools', ['Alpha', 'Beta']);
    for (const [result, expectPaths] of [[{ error: 'no trash on this mount' }, [P('Alpha'), P('Beta')]], [{ result: null }, [P('Beta')]]]) {
      const p = await openWithFolder({ methods: { DeleteDesktopItem: result } });
      try {
        await p.page.click(dialogTile('Alpha'), { button: 'right' });
        await p.page.click('.app-folder-context-menu__item--danger');
        await p.page.waitForSelector('#panelModal:not([hidden])');
        await p.page.click('#panelModalConfirm');
        await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'DeleteDesktopItem'));
        await sleep(150);
        assert.deepEqual((await folders(p.page))[0].paths, expectPaths);
        if (result.error) {
          await p.page.waitForFunction(() => document.getElementById('panelModalBody').textContent === 'no trash on this mount');
        }
      } finally {
        await p.close();
      }
    }
    void folder;
  });
});
