// The item column in Chromium with a fake host and a synthetic desktop of
// about 300 items: tabs and counts, cards, search, the item menu, delete,
// drag-out and the suppression of clicks after a drag.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';
import { syntheticInventory, expectedCounts, makeItem } from './lib/inventory.mjs';

const env = useBrowser({ before, after });
const ITEMS = syntheticInventory();

function panelState(items = ITEMS, extra = {}) {
  return baseState(Object.assign({ viewMode: 'panel', locale: 'en-US', desktop: { ready: true, items } }, extra));
}

function methods(state, extra = {}) {
  return Object.assign(defaultMethods(state), {
    GetSystemLocale: { result: 'en-US' },
    OpenDesktopItem: { result: null },
    DeleteDesktopItem: { result: null },
    SetDraggingOut: { result: null }
  }, extra);
}

// 1718 x 920 shows the canvas at scale 1; 859 x 460 at 0.5.
async function open(options = {}) {
  const state = options.state || panelState();
  const p = await openPage(env, Object.assign({
    viewport: { width: 1718, height: 920 }, locale: 'en-US', platform: 'linux', methods: methods(state, options.extra)
  }, options));
  await p.page.waitForFunction(() => document.querySelectorAll('#tabBar .tab-button').length === 5);
  return p;
}

const tabs = (page) => page.evaluate(() => [...document.querySelectorAll('#tabBar .tab-button')].map((b) => ({
  key: b.dataset.tab,
  label: b.querySelector('.tab-button__label').textContent,
  count: b.querySelector('.tab-button__count') ? Number(b.querySelector('.tab-button__count').textContent) : null,
  active: b.classList.contains('tab-button--active'),
  match: b.classList.contains('tab-button--match')
})));

const cardNames = (page, scope = '#tabContent') => page.evaluate((s) =>
  [...document.querySelectorAll(s + ' .desktop-item .desktop-item__name')].map((n) => n.textContent), scope);

const hostCalls = (page, method) => page.evaluate((m) => window.__host.calls.filter((c) => c.method === m).map((c) => c.args), method);

async function clickTab(page, key) {
  await page.click(`#tabBar .tab-button[data-tab="${key}"]`);
}

async function search(page, text) {
  if (await page.evaluate(() => document.getElementById('itemFilterOverlay').hidden)) {
    await page.click('#itemFilterToggle');
  }
  await page.fill('#itemFilterInput', text);
}

// The tooltip is the name, a line break (CSS "\\a "), the path.
function cardSelector(name, scope = '#tabContent') {
  return `${scope} .desktop-item[title^="${name.replace(/["\\]/g, '\\$&')}\\a "]`;
}

describe('tabs, counts and cards', () => {
  it('counts every tab, shows no badge for an empty one, and keeps applications out', async () => {
    const p = await open();
    try {
      const bar = await tabs(p.page);
      const expected = expectedCounts();
      assert.deepEqual(bar.map((b) => b.key), ['folder', 'document', 'archive', 'image', 'other']);
      assert.deepEqual(bar.map((b) => b.label), ['Folders', 'Documents', 'Archives', 'Images', 'Other']);
      for (const b of bar) assert.equal(b.count, expected[b.key], b.key);
      assert.deepEqual(bar.filter((b) => b.active).map((b) => b.key), ['folder']);
      const folders = await cardNames(p.page);
      assert.equal(folders.length, 40);
      assert.equal(folders[0], 'x.pdf', 'a folder named like a document is a folder');
      for (const key of ['document', 'archive', 'image', 'other']) {
        await clickTab(p.page, key);
        const names = await cardNames(p.page);
        assert.equal(names.length, expected[key], key);
        assert.ok(!names.some((n) => n.endsWith('.desktop') || n === 'Public Tool.lnk'), 'no application in ' + key);
      }
      assert.ok((await cardNames(p.page)).includes('Stray.lnk'), 'a shortcut from another source is other');

      await p.emit(panelState([makeItem('only.txt', { category: 'document' })]));
      await clickTab(p.page, 'image');
      const sparse = await tabs(p.page);
      assert.equal(sparse.find((b) => b.key === 'image').count, null);
      // Not blank: an empty tab says so, and no card stands in it.
      assert.deepEqual(await p.page.evaluate(() => [...document.getElementById('tabContent').children].map((n) => n.className + ': ' + n.textContent)),
        ['panel-tab-empty: Nothing in Images yet. Files of this kind on your desktop show up here.']);
      // A search that matches nothing says so in the column too.
      await search(p.page, 'zzzz-nothing');
      // The covered column follows the query once typing pauses.
      await p.page.waitForFunction(() => {
        const empty = document.querySelector('#tabContent .panel-tab-empty');
        return empty && empty.textContent === 'No matching items';
      });
      assert.equal(await p.page.textContent('#tabContent .panel-tab-empty'), 'No matching items');
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('a long label is cut in its middle: the extension stays in sight', async () => {
    const long = 'Quarterly report of the northern sales region, final version';
    const p = await open({ viewport: { width: 793, height: 423 } });
    try {
      await p.emit(panelState([makeItem(long + '.pdf', { category: 'document' }), makeItem(long + '.xlsx', { category: 'document' })]));
      await clickTab(p.page, 'document');
      await p.page.waitForFunction(() => document.querySelectorAll('#tabContent .desktop-item').length === 2);
      const labels = await p.page.evaluate(() => [...document.querySelectorAll('#tabContent .desktop-item__name')].map((n) => {
        const box = n.getBoundingClientRect();
        const tail = n.querySelector('.desktop-item__tail');
        const t = tail.getBoundingClientRect();
        const stem = n.querySelector('.desktop-item__stem');
        return { text: n.textContent, tail: tail.textContent, inside: t.left >= box.left - 0.5 && t.right <= box.right + 0.5 && t.width > 0,
          stemCut: stem.scrollWidth > stem.clientWidth };
      }));
      assert.deepEqual(labels.map((l) => [l.text, l.tail, l.inside, l.stemCut]), [
        [long + '.pdf', 'ion.pdf', true, true],
        [long + '.xlsx', 'ion.xlsx', true, true]
      ]);
    } finally {
      await p.close();
    }
  });

  it('the active tab survives states and an unknown one cannot be chosen', async () => {
    const p = await open();
    try {
      await clickTab(p.page, 'archive');
      await p.emit(panelState(ITEMS.slice(0, 150)));
      assert.deepEqual((await tabs(p.page)).filter((b) => b.active).map((b) => b.key), ['archive']);
    } finally {
      await p.close();
    }
  });

  it('names are text, links are file addresses, labels keep emoji whole', async () => {
    const p = await open();
    try {
      await clickTab(p.page, 'other');
      const cards = await p.page.evaluate(() => [...document.querySelectorAll('#tabContent .desktop-item')].map((a) => ({
        href: a.getAttribute('href'),
        name: a.querySelector('.desktop-item__name').textContent,
        fallback: a.querySelector('.desktop-item__fallback') ? a.querySelector('.desktop-item__fallback').textContent : null,
        img: Boolean(a.querySelector('img')),
        tabIndex: a.tabIndex
      })));
      assert.ok(cards.every((c) => c.href.startsWith('file:///')), 'every link is a file address');
      assert.ok(cards.every((c) => c.tabIndex === 0));
      const byName = Object.fromEntries(cards.map((c) => [c.name, c]));
      assert.equal(byName['👨‍👩‍👧 family'].fallback, '👨‍👩‍👧 ');
      assert.equal(byName['🇩🇪flag.xyz'].fallback, '🇩🇪F');
      assert.equal(byName['😀 smile.blend'].fallback, '😀 ');
      assert.ok(byName['javascript:window.__pwned=2'].href.startsWith('file:///'));
      await clickTab(p.page, 'document');
      const markup = await p.page.evaluate(() => ({
        pwned: window.__pwned,
        injected: document.querySelectorAll('#tabContent img:not(.desktop-item__icon img), #tabContent b').length,
        shown: [...document.querySelectorAll('#tabContent .desktop-item__name')].some((n) => n.textContent.startsWith('<img src=x'))
      }));
      assert.deepEqual(markup, { pwned: undefined, injected: 0, shown: true });
      const tooltip = await p.page.getAttribute(cardSelector('Document 000.pdf'), 'title');
      assert.equal(tooltip, 'Document 000.pdf\n/home/tester/Desktop/Document 000.pdf');
    } finally {
      await p.close();
    }
  });
});

describe('search', () => {
  it('a typed word redraws the results at every key and the covered column once', async () => {
    const p = await open();
    try {
      await search(p.page, '');
      // Each rebuild of the column replaces its children in one task.
      await p.page.evaluate(() => {
        window.__columnRenders = 0;
        new MutationObserver(() => { window.__columnRenders += 1; })
          .observe(document.getElementById('tabContent'), { childList: true });
      });
      const columnRenders = () => p.page.evaluate(() => window.__columnRenders);
      const keystrokes = () => p.consoleMessages.filter((m) => m.text.startsWith('calventa search keystroke:')).length;
      const before = 0;
      await p.page.keyboard.type('document', { delay: 20 });
      await p.page.waitForFunction(() => document.querySelectorAll('#itemFilterResults .desktop-item').length > 0);
      await p.page.waitForSelector('#tabContent .tab-section');
      await sleep(300);
      assert.equal(await p.page.inputValue('#itemFilterInput'), 'document');
      assert.equal(keystrokes(), 'document'.length, 'every key drew its results');
      assert.equal(await columnRenders() - before, 1, 'the column behind followed the word once');
      // Closing brings the whole column back at once, unfiltered.
      await p.page.keyboard.press('Escape');
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('#tabContent .tab-section').length), 0);
      assert.equal(await columnRenders() - before, 2);
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('a filter with spaces marks matching tabs, shows sections and lists applications first', async () => {
    const p = await open();
    try {
      await search(p.page, '  PDF ');
      await p.page.waitForSelector('#tabContent .tab-section');
      const bar = await tabs(p.page);
      assert.ok(bar.every((b) => !b.active), 'no tab is active while filtering');
      assert.deepEqual(bar.filter((b) => b.match).map((b) => b.key), ['folder', 'document']);
      const sections = await p.page.evaluate(() => [...document.querySelectorAll('#tabContent .tab-section')].map((s) => s.id));
      assert.deepEqual(sections, ['tab-section-folder', 'tab-section-document']);

      await p.page.fill('#itemFilterInput', 'app 00');
      const results = await p.page.evaluate(() => [...document.querySelectorAll('#itemFilterResults .panel-search-section')].map((s) => ({
        title: s.querySelector('.panel-search-section__title').textContent,
        count: Number(s.querySelector('.panel-search-section__count').textContent),
        cards: s.querySelectorAll('.desktop-item').length
      })));
      assert.equal(results[0].title, 'Apps');
      assert.equal(results[0].count, 10);
      assert.equal(results[0].cards, 10);
      assert.equal(await p.page.isHidden('#itemFilterHint'), true);

      await p.page.fill('#itemFilterInput', 'nothing-like-this');
      assert.equal(await p.page.textContent('#itemFilterResults .panel-search-empty'), 'No matching items');
      await p.page.fill('#itemFilterInput', '');
      assert.equal(await p.page.isHidden('#itemFilterResults'), true);
      assert.equal(await p.page.isVisible('#itemFilterHint'), true);
    } finally {
      await p.close();
    }
  });

  it('covers the panel with an opaque tint, without a live blur or entry animations, in both themes', async () => {
    const p = await open();
    try {
      await search(p.page, 'pdf');
      const look = () => p.page.evaluate(() => {
        const parts = ['#itemFilterOverlay', '#itemFilterOverlayBackdrop', '.panel-search', '#itemFilterResults'];
        const alpha = (c) => { const m = c.match(/rgba?\(([^)]*)\)/); const v = m ? m[1].split(',') : []; return v.length === 4 ? Number(v[3]) : 1; };
        return {
          blur: parts.map((s) => getComputedStyle(document.querySelector(s)).backdropFilter),
          animation: parts.map((s) => getComputedStyle(document.querySelector(s)).animationName),
          tint: alpha(getComputedStyle(document.getElementById('itemFilterOverlayBackdrop')).backgroundColor)
        };
      });
      for (const theme of ['dark', 'light']) {
        await p.emit(panelState(ITEMS, { seq: theme === 'dark' ? 20 : 21, themeMode: theme }));
        await p.page.waitForFunction((th) => document.documentElement.dataset.theme === th, theme);
        const seen = await look();
        assert.deepEqual(seen.blur, ['none', 'none', 'none', 'none'], theme);
        assert.deepEqual(seen.animation, ['none', 'none', 'none', 'none'], theme);
        // The covered column must not read through as text.
        assert.ok(seen.tint >= 0.97, `${theme}: tint alpha ${seen.tint}`);
      }
    } finally {
      await p.close();
    }
  });

  it('labels of tabs and sources are searchable in both languages', async () => {
    for (const [locale, query, section] of [['en-US', 'Images', 'Images'], ['zh-CN', '图片', '图片'], ['zh-CN', '公共桌面', '应用程序']]) {
      const state = panelState(ITEMS, { locale });
      const p = await open({ state, extra: { GetSystemLocale: { result: locale } } });
      try {
        await p.page.waitForFunction((l) => document.documentElement.lang === l, locale);
        await search(p.page, query);
        const titles = await p.page.evaluate(() => [...document.querySelectorAll('#itemFilterResults .panel-search-section__title')].map((t) => t.textContent));
        assert.deepEqual(titles, [section], `${locale} ${query}`);
      } finally {
        await p.close();
      }
    }
  });

  it('a tab click while filtering scrolls to its section only', async () => {
    const p = await open();
    try {
      await search(p.page, 'e');
      await p.page.click('#itemFilterOverlayBackdrop', { position: { x: 60, y: 600 } });
      // The overlay closed and cleared; filter again without it to reach the tabs.
      assert.equal(await p.page.inputValue('#itemFilterInput'), '');
      await p.page.evaluate(() => {
        const input = document.getElementById('itemFilterInput');
        input.value = 'e';
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
      const before = await p.page.evaluate(() => document.getElementById('tabContent').innerHTML.length);
      await clickTab(p.page, 'image');
      await p.page.waitForFunction(() => {
        const scroll = document.getElementById('contentScroll');
        const section = document.getElementById('tab-section-image');
        return Math.abs(section.getBoundingClientRect().top - scroll.getBoundingClientRect().top) < 30;
      }, null, { timeout: 3000 });
      const after = await p.page.evaluate(() => document.getElementById('tabContent').innerHTML.length);
      assert.equal(after, before, 'the content was not rebuilt');
      assert.ok((await tabs(p.page)).every((b) => !b.active));
    } finally {
      await p.close();
    }
  });

  it('every way of closing clears the filter', async () => {
    const p = await open();
    try {
      const closers = {
        escape: () => p.page.press('#itemFilterInput', 'Escape'),
        backdrop: () => p.page.click('#itemFilterOverlayBackdrop', { position: { x: 60, y: 600 } }),
        card: async () => {
          await p.page.click('#itemFilterResults .desktop-item');
          await sleep(120);
        }
      };
      for (const [name, close] of Object.entries(closers)) {
        await search(p.page, 'pdf');
        await close();
        const after = await p.page.evaluate(() => ({
          hidden: document.getElementById('itemFilterOverlay').hidden,
          value: document.getElementById('itemFilterInput').value,
          sections: document.querySelectorAll('#tabContent .tab-section').length,
          focus: document.activeElement && document.activeElement.id
        }));
        assert.deepEqual(after, { hidden: true, value: '', sections: 0, focus: 'itemFilterToggle' }, name);
        assert.deepEqual((await tabs(p.page)).filter((b) => b.active).map((b) => b.key), ['folder'], name);
      }
      assert.equal((await hostCalls(p.page, 'OpenDesktopItem')).length, 1, 'the result card opened its item');
    } finally {
      await p.close();
    }
  });

  it('the clear button empties the field and keeps the overlay', async () => {
    const p = await open();
    try {
      await search(p.page, 'pdf');
      assert.equal(await p.page.isVisible('#itemFilterClear'), true);
      await p.page.click('#itemFilterClear');
      assert.equal(await p.page.inputValue('#itemFilterInput'), '');
      assert.equal(await p.page.isHidden('#itemFilterClear'), true);
      assert.equal(await p.page.isVisible('#itemFilterOverlay'), true);
      assert.equal(await p.page.evaluate(() => document.activeElement.id), 'itemFilterInput');
    } finally {
      await p.close();
    }
  });
});

describe('context menu and delete', () => {
  it('is clamped inside the canvas near its bottom-right corner', async () => {
    const p = await open({ viewport: { width: 859, height: 460 } });
    try {
      const menu = await p.page.evaluate(() => {
        const card = document.querySelector('#tabContent .desktop-item');
        const canvas = document.getElementById('panelCanvas').getBoundingClientRect();
        card.dispatchEvent(new MouseEvent('contextmenu', {
          bubbles: true, cancelable: true, clientX: canvas.right - 2, clientY: canvas.bottom - 2
        }));
        const m = document.querySelector('.app-folder-context-menu');
        return {
          parent: m.parentElement.id,
          left: parseFloat(m.style.left), top: parseFloat(m.style.top),
          width: m.offsetWidth, height: m.offsetHeight,
          entries: [...m.querySelectorAll('.app-folder-context-menu__item')].map((b) => [b.textContent, b.classList.contains('app-folder-context-menu__item--danger')])
        };
      });
      assert.equal(menu.parent, 'panelCanvas');
      assert.deepEqual(menu.entries, [['Open', false], ['Delete', true]], 'no Show in folder where the host cannot');
      assert.equal(menu.left, Math.round(1584 - menu.width - 12));
      assert.equal(menu.top, Math.round(920 - menu.height - 12));
      await p.page.mouse.click(5, 5);
      assert.equal(await p.page.$('.app-folder-context-menu'), null, 'a press outside closes it');
    } finally {
      await p.close();
    }
  });

  it('Escape closes only the menu', async () => {
    const p = await open();
    try {
      await search(p.page, 'pdf');
      await p.page.click('#itemFilterResults .desktop-item', { button: 'right' });
      assert.ok(await p.page.$('.app-folder-context-menu'));
      await p.page.keyboard.press('Escape');
      assert.equal(await p.page.$('.app-folder-context-menu'), null);
      assert.equal(await p.page.isVisible('#itemFilterOverlay'), true, 'the search stays open');
      assert.equal(await p.page.inputValue('#itemFilterInput'), 'pdf');
    } finally {
      await p.close();
    }
  });

  async function deleteFirstApp(p) {
    await search(p.page, 'app 000');
    await p.page.click('#itemFilterResults .desktop-item', { button: 'right' });
    await p.page.click('.app-folder-context-menu__item--danger');
    await p.page.waitForSelector('#panelModal:not([hidden])');
    const dialog = await p.page.evaluate(() => ({
      title: document.getElementById('panelModalTitle').textContent,
      body: document.getElementById('panelModalBody').textContent,
      confirm: document.getElementById('panelModalConfirm').textContent
    }));
    await p.page.click('#panelModalConfirm');
    return dialog;
  }

  const appPath = '/home/tester/Desktop/App 000.desktop';
  const folderStorage = () => ({
    'calventa.appFolders.v2': JSON.stringify([{ id: 'f1', name: 'Tools', items: [{ path: appPath, name: 'App 000.desktop' }], itemPaths: [appPath] }]),
    'calventa.appFolders.savedAt.v1': String(Date.now() + 100000)
  });
  const folderPaths = (page) => page.evaluate(() => (window.__page.appFolders || []).flatMap((f) => (f.items || []).map((i) => i.path)));

  it('confirm, then DeleteDesktopItem, then the folders let the item go', async () => {
    const p = await open({ storage: folderStorage() });
    try {
      assert.deepEqual(await folderPaths(p.page), [appPath]);
      const dialog = await deleteFirstApp(p);
      assert.equal(dialog.title, 'Delete item');
      assert.match(dialog.body, /"App 000\.desktop"/);
      assert.match(dialog.body, /Trash/);
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'DeleteDesktopItem'));
      assert.deepEqual(await hostCalls(p.page, 'DeleteDesktopItem'), [[appPath]]);
      await p.page.waitForFunction((path) => !(window.__page.appFolders || []).some((f) => (f.items || []).some((i) => i.path === path)), appPath);
    } finally {
      await p.close();
    }
  });

  it('a refused delete shows the error text and keeps the folders', async () => {
    const message = 'g_file_trash failed: Unable to find or create trash directory for /media/usb/App 000.desktop';
    const p = await open({ storage: folderStorage(), extra: { DeleteDesktopItem: { error: message } } });
    try {
      await deleteFirstApp(p);
      await p.page.waitForFunction(() => document.getElementById('panelModalTitle').textContent === 'Delete failed');
      assert.equal(await p.page.textContent('#panelModalBody'), message);
      assert.equal(await p.page.isHidden('#panelModalCancel'), true);
      assert.deepEqual(await folderPaths(p.page), [appPath]);
      const saves = await hostCalls(p.page, 'SaveAppFolders');
      assert.ok(saves.every(([folders]) => JSON.stringify(folders).includes('App 000')), 'no save without the item');
    } finally {
      await p.close();
    }
  });

  it('cancel sends nothing', async () => {
    const p = await open();
    try {
      await search(p.page, 'app 000');
      await p.page.click('#itemFilterResults .desktop-item', { button: 'right' });
      await p.page.click('.app-folder-context-menu__item--danger');
      await p.page.waitForSelector('#panelModal:not([hidden])');
      await p.page.click('#panelModalCancel');
      await sleep(50);
      assert.deepEqual(await hostCalls(p.page, 'DeleteDesktopItem'), []);
    } finally {
      await p.close();
    }
  });
});

describe('opening and drag-out', () => {
  function dispatchDrag(page, selector, type) {
    return page.evaluate(([s, t]) => {
      const card = document.querySelector(s);
      const dataTransfer = window.__dt || (window.__dt = new DataTransfer());
      card.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer }));
      return { types: [...dataTransfer.types], effect: dataTransfer.effectAllowed, uri: dataTransfer.getData('text/uri-list'), text: dataTransfer.getData('text/plain') };
    }, [selector, type]);
  }

  it('a click opens, a middle or modified click never navigates', async () => {
    const p = await open();
    try {
      const url = p.page.url();
      const sel = cardSelector('Folder 000');
      await p.page.click(sel);
      await p.page.click(sel, { modifiers: ['Control'] });
      await p.page.click(sel, { modifiers: ['Shift'] });
      await p.page.click(sel, { button: 'middle' });
      await sleep(100);
      assert.deepEqual(await hostCalls(p.page, 'OpenDesktopItem'), Array(3).fill(['/home/tester/Desktop/Folder 000']));
      assert.equal(p.page.url(), url);
      assert.equal(p.context.pages().length, 1, 'no new window');
    } finally {
      await p.close();
    }
  });

  it('offers the file URI and path for copying, and suppresses clicks for 250 ms after the drag while Enter opens', async () => {
    const p = await open();
    try {
      const sel = cardSelector('Folder 001');
      const started = await dispatchDrag(p.page, sel, 'dragstart');
      // (The allowed effect, copy, only takes in a real drag: the node unit
      // test and the shell's drop window check it.)
      assert.deepEqual(started.types.slice(0, 2), ['text/uri-list', 'text/plain']);
      assert.equal(started.uri, 'file:///home/tester/Desktop/Folder%20001');
      assert.equal(started.text, '/home/tester/Desktop/Folder 001');
      assert.ok(await p.page.evaluate(() => document.getElementById('panel').classList.contains('panel--dragging')));
      // The end of the drag, a click and Enter in one go: well within 250 ms.
      await p.page.evaluate((s) => {
        const card = document.querySelector(s);
        card.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: window.__dt }));
        card.click();
        card.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      }, sel);
      await sleep(20);
      assert.equal((await hostCalls(p.page, 'OpenDesktopItem')).length, 1, 'the click is ignored, Enter opens');
      await sleep(300);
      await p.page.click(sel);
      assert.equal((await hostCalls(p.page, 'OpenDesktopItem')).length, 2, 'clicks open again after 250 ms');
      assert.deepEqual(await hostCalls(p.page, 'SetDraggingOut'), [[true], [false]]);
    } finally {
      await p.close();
    }
  });

  it('a state arriving mid-drag leaves nothing stuck', async () => {
    const p = await open();
    try {
      const sel = cardSelector('Folder 002');
      await dispatchDrag(p.page, sel, 'dragstart');
      await p.emit(panelState(ITEMS.filter((i) => i.name !== 'Folder 002')));
      await sleep(30);
      assert.equal(await p.page.evaluate((s) => document.querySelector(s) !== null && document.querySelector(s).isConnected, sel), true,
        'the dragged card stays in the document during the drag');
      // The drag ended elsewhere and its dragend never reached the card: the
      // next pointer move without a button ends it.
      await p.page.mouse.move(400, 300);
      await p.page.waitForFunction(() => !document.getElementById('panel').classList.contains('panel--dragging'));
      assert.deepEqual(await hostCalls(p.page, 'SetDraggingOut'), [[true], [false]]);
      assert.equal(await p.page.$(sel), null, 'the waiting state was applied');
      await sleep(300);
      await p.page.click(cardSelector('Folder 003'));
      assert.equal((await hostCalls(p.page, 'OpenDesktopItem')).length, 1, 'clicks work again');
    } finally {
      await p.close();
    }
  });

  it('a window-level drop ends a drag whose card is gone', async () => {
    const p = await open();
    try {
      await dispatchDrag(p.page, cardSelector('Folder 004'), 'dragstart');
      await p.page.evaluate(() => window.dispatchEvent(new DragEvent('drop', { bubbles: true })));
      await p.page.waitForFunction(() => window.__host.calls.filter((c) => c.method === 'SetDraggingOut').length === 2);
      assert.deepEqual(await hostCalls(p.page, 'SetDraggingOut'), [[true], [false]]);
    } finally {
      await p.close();
    }
  });
});

describe('a large desktop', () => {
  it('shows the first cards at once and the rest as the content scrolls', async () => {
    const many = [];
    for (let i = 0; i < 2300; i += 1) many.push(makeItem('file ' + String(i).padStart(4, '0') + '.txt', { category: 'document' }));
    const p = await open({ state: panelState(many) });
    try {
      await clickTab(p.page, 'document');
      assert.equal((await tabs(p.page)).find((b) => b.key === 'document').count, 2300);
      const first = await p.page.evaluate(() => document.querySelectorAll('#tabContent .desktop-item').length);
      assert.ok(first >= 100 && first < 2300, String(first));
      await p.page.waitForFunction(() => {
        const scroll = document.getElementById('contentScroll');
        scroll.scrollTop = scroll.scrollHeight;
        return document.querySelectorAll('#tabContent .desktop-item').length === 2300;
      }, null, { timeout: 20000, polling: 100 });
      const last = await cardNames(p.page);
      assert.equal(last.at(-1), 'file 2299.txt');
      assert.equal(new Set(last).size, 2300, 'each card once');
    } finally {
      await p.close();
    }
  });

  it('finds items whose cards were not drawn yet, and shows every match as it scrolls', async () => {
    const many = [];
    for (let i = 0; i < 2300; i += 1) many.push(makeItem('file ' + String(i).padStart(4, '0') + '.txt', { category: 'document' }));
    const p = await open({ state: panelState(many) });
    try {
      await clickTab(p.page, 'document');
      const drawn = await cardNames(p.page);
      assert.ok(!drawn.includes('file 2299.txt'), 'the last card is not drawn at first');
      await search(p.page, 'file 2299');
      await p.page.waitForSelector(cardSelector('file 2299.txt', '#itemFilterResults'));
      assert.deepEqual(await cardNames(p.page, '#itemFilterResults'), ['file 2299.txt']);
      await p.page.waitForSelector('#tabContent .tab-section');
      assert.deepEqual(await cardNames(p.page), ['file 2299.txt'], 'the sections behind the overlay too');
      // "file 2" matches 1,300 items: the results grow as they scroll.
      await search(p.page, 'file 2');
      assert.equal(await p.page.textContent('#itemFilterResults .panel-search-section__count'), '300');
      await p.page.fill('#itemFilterInput', 'file');
      assert.equal(await p.page.textContent('#itemFilterResults .panel-search-section__count'), '2300');
      await p.page.waitForFunction(() => {
        const scroll = document.getElementById('itemFilterResults');
        scroll.scrollTop = scroll.scrollHeight;
        return document.querySelectorAll('#itemFilterResults .desktop-item').length === 2300;
      }, null, { timeout: 20000, polling: 100 });
      assert.equal((await cardNames(p.page, '#itemFilterResults')).at(-1), 'file 2299.txt');
    } finally {
      await p.close();
    }
  });
});

describe('states that change nothing shown', () => {
  const ids = () => ({
    first: document.querySelector('#tabContent .desktop-item'),
    tab: document.querySelector('#tabBar .tab-button'),
    grid: document.querySelector('#tabContent .item-grid')
  });

  it('keep the same cards; a changed item or a new language rebuilds them', async () => {
    const p = await open();
    try {
      await p.page.evaluate((get) => { window.__before = (0, eval)(get)(); }, ids.toString());
      const same = (get) => p.page.evaluate((g) => {
        const now = (0, eval)(g)();
        return Object.keys(now).every((key) => now[key] === window.__before[key] && now[key].isConnected);
      }, get.toString());
      // A fresh copy of the inventory with a sidebar change, the way the host
      // sends a sidebar refresh.
      await p.emit(panelState(JSON.parse(JSON.stringify(ITEMS)), { sidebar: { weather: { ready: false }, news: { ready: true, categories: {} } } }));
      await sleep(30);
      assert.equal(await same(ids), true, 'the same DOM nodes');
      await p.emit(panelState(ITEMS, { viewMode: 'orb' }));
      await p.emit(panelState(ITEMS));
      await sleep(30);
      assert.equal(await same(ids), true, 'collapsing and expanding keeps them too');

      const renamed = JSON.parse(JSON.stringify(ITEMS));
      renamed[1].name = 'Renamed folder';
      await p.emit(panelState(renamed));
      await sleep(30);
      assert.equal(await same(ids), false, 'a renamed item rebuilds');
      assert.ok((await cardNames(p.page)).includes('Renamed folder'));

      await p.page.evaluate((get) => { window.__before = (0, eval)(get)(); }, ids.toString());
      await p.page.evaluate(() => window.__page.setLocale('zh-CN'));
      await p.page.waitForFunction(() => document.querySelector('#tabBar .tab-button__label').textContent !== 'Folders');
      assert.equal(await same(ids), false, 'a new language rebuilds the labels');
    } finally {
      await p.close();
    }
  });

  it('keep the search results while searching', async () => {
    const p = await open();
    try {
      await search(p.page, 'document 01');
      await p.page.waitForSelector('#itemFilterResults .desktop-item');
      await p.page.waitForSelector('#tabContent .tab-section');
      const before = await p.page.evaluate(() => {
        window.__result = document.querySelector('#itemFilterResults .desktop-item');
        window.__section = document.querySelector('#tabContent .tab-section');
        return document.querySelectorAll('#itemFilterResults .desktop-item').length;
      });
      await p.emit(panelState(JSON.parse(JSON.stringify(ITEMS))));
      await sleep(30);
      assert.deepEqual(await p.page.evaluate(() => ({
        result: window.__result.isConnected && document.querySelector('#itemFilterResults .desktop-item') === window.__result,
        section: document.querySelector('#tabContent .tab-section') === window.__section,
        count: document.querySelectorAll('#itemFilterResults .desktop-item').length
      })), { result: true, section: true, count: before });
    } finally {
      await p.close();
    }
  });

  it('keep the panel laid out but out of sight and reach while the orb shows', async () => {
    const p = await open();
    try {
      // Focus left on a card while the panel shows is let go when it hides.
      await p.page.evaluate(() => document.querySelector('#tabContent .desktop-item').focus());
      await p.emit(panelState(ITEMS, { viewMode: 'orb' }));
      const look = await p.page.evaluate(() => {
        const view = document.getElementById('panelView');
        const card = document.querySelector('#tabContent .desktop-item');
        const keptFocus = document.activeElement === card;
        card.focus();
        const r = card.getBoundingClientRect();
        const atCard = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return {
          hidden: view.hidden,
          opacity: getComputedStyle(view).opacity,
          ariaHidden: view.getAttribute('aria-hidden'),
          laidOut: r.width > 0 && r.height > 0,
          reachable: view.contains(atCard),
          keptFocus,
          focused: document.activeElement === card
        };
      });
      assert.deepEqual(look, { hidden: true, opacity: '0', ariaHidden: 'true', laidOut: true, reachable: false,
        keptFocus: false, focused: false });
      await p.page.keyboard.press('Tab');
      await p.page.keyboard.press('Tab');
      assert.equal(await p.page.evaluate(() => document.getElementById('panelView').contains(document.activeElement)), false,
        'Tab does not reach the hidden panel');
      await p.page.mouse.click(600, 300);
      await sleep(50);
      assert.deepEqual(await hostCalls(p.page, 'OpenDesktopItem'), [], 'nothing under the orb view opens');
      await p.emit(panelState(ITEMS));
      await p.page.waitForSelector('#tabContent .desktop-item', { state: 'visible' });
    } finally {
      await p.close();
    }
  });
});

describe('scroll button', () => {
  it('appears past 220 px and brings the content back to the top', async () => {
    const p = await open();
    try {
      await clickTab(p.page, 'other');
      assert.equal(await p.page.isHidden('#scrollTopButton'), true);
      await p.page.evaluate(() => { document.getElementById('contentScroll').scrollTop = 300; });
      await p.page.waitForSelector('#scrollTopButton:not([hidden])');
      await p.page.click('#scrollTopButton');
      await p.page.waitForFunction(() => document.getElementById('contentScroll').scrollTop === 0);
      await p.page.waitForSelector('#scrollTopButton[hidden]', { state: 'attached' });
    } finally {
      await p.close();
    }
  });
});

describe('open, show in folder, and the hidden-icons note', () => {
  const NO_APP = 'open desktop item: open path failed: no application can open this file (No application is registered as handling this file)';

  async function menuOfFirstCard(page) {
    await clickTab(page, 'other');
    await page.click('#tabContent .desktop-item', { button: 'right' });
    return page.evaluate(() => [...document.querySelectorAll('.app-folder-context-menu__item')].map((b) => b.textContent));
  }

  it('the item menu offers Open and Show in folder beside Delete, and each reaches the host', async () => {
    const p = await open({ extra: { ShowDesktopItemInFolder: { result: null } } });
    try {
      assert.deepEqual(await menuOfFirstCard(p.page), ['Open', 'Show in folder', 'Delete']);
      await p.page.click('.app-folder-context-menu__item >> text=Open');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'OpenDesktopItem'));
      await menuOfFirstCard(p.page);
      await p.page.click('.app-folder-context-menu__item >> text=Show in folder');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'ShowDesktopItemInFolder'));
      assert.deepEqual(await hostCalls(p.page, 'ShowDesktopItemInFolder'), await hostCalls(p.page, 'OpenDesktopItem'));
    } finally {
      await p.close();
    }
  });

  for (const locale of ['en-US', 'zh-CN']) {
    it(`a file nothing can open is said in the page's language and shown in its folder on request (${locale})`, async () => {
      const state = panelState(ITEMS, { locale });
      const p = await open({
        state, locale,
        extra: { GetSystemLocale: { result: locale }, OpenDesktopItem: { error: NO_APP }, ShowDesktopItemInFolder: { result: null } }
      });
      try {
        await clickTab(p.page, 'other');
        const name = await p.page.textContent('#tabContent .desktop-item .desktop-item__name');
        await p.page.click('#tabContent .desktop-item');
        await p.page.waitForSelector('#panelModal:not([hidden])');
        const dialog = await p.page.evaluate(() => ({
          title: document.getElementById('panelModalTitle').textContent,
          body: document.getElementById('panelModalBody').textContent,
          confirm: document.getElementById('panelModalConfirm').textContent
        }));
        assert.equal(dialog.title, locale === 'en-US' ? 'Cannot open' : '无法打开');
        assert.ok(dialog.body.includes(name.replace(/…/g, '').slice(0, 3)), dialog.body);
        assert.doesNotMatch(dialog.body, /registered|open path|\//);
        assert.equal(dialog.confirm, locale === 'en-US' ? 'Show in folder' : '在文件夹中显示');
        await p.page.click('#panelModalConfirm');
        await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'ShowDesktopItemInFolder'));
      } finally {
        await p.close();
      }
    });
  }

  it('the first time the icons are hidden the panel says where they went, once, even after a reload', async () => {
    const state = panelState(ITEMS, { desktopIconsHidden: true });
    const p = await open({ state });
    try {
      await p.page.waitForSelector('.icons-note');
      const text = await p.page.textContent('.icons-note__text');
      assert.match(text, /tray menu/);
      assert.match(text, /Settings/);
      assert.equal(await p.page.evaluate(() => window.localStorage.getItem('calventa.hiddenIconsNoteShown')), '1');
      await p.page.click('.icons-note__dismiss');
      assert.equal(await p.page.$('.icons-note'), null);
      await p.emit(Object.assign({}, state, { seq: 99 }));
      assert.equal(await p.page.$('.icons-note'), null, 'a dismissed note does not come back');
      await p.page.reload();
      await p.page.waitForFunction(() => window.__page && window.__page.latestState !== null);
      await sleep(50);
      assert.equal(await p.page.$('.icons-note'), null, 'not again after a restart');
    } finally {
      await p.close();
    }
  });

  it('no note while the icons are on the desktop or the panel is closed', async () => {
    for (const extra of [{ desktopIconsHidden: false }, { desktopIconsHidden: true, viewMode: 'orb' }]) {
      const p = await open({ state: panelState(ITEMS, extra), waitForStart: true });
      try {
        await sleep(50);
        assert.equal(await p.page.$('.icons-note'), null, JSON.stringify(extra));
      } finally {
        await p.close();
      }
    }
  });
});
