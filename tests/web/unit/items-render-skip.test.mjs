// When a state may keep what the item column and the launcher already show:
// the shown-field comparison of inventories, the launcher's tile tokens, and
// the render log's rule.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { sameShownItems } from '../../../frontend/src/views/items/item-model.js';
import { tileTokens, sameTokens } from '../../../frontend/src/views/launcher/tiles.js';
import { createRenderTimer } from '../../../frontend/src/views/items/render-timing.js';
import { makeItem } from '../lib/inventory.mjs';

const base = () => [
  makeItem('Report.pdf', { category: 'document', icon: true }),
  makeItem('Photos', { isDirectory: true, category: 'folder' }),
  makeItem('Tool.desktop', { category: 'application', icon: true })
];
const copy = (list) => JSON.parse(JSON.stringify(list));

describe('sameShownItems', () => {
  const cases = [
    ['a fresh copy of the same inventory', (l) => copy(l), true],
    ['a field no card shows changed', (l) => { const c = copy(l); c[0].modifiedUnix = 1; c[0].kind = 'x'; return c; }, true],
    ['a name changed', (l) => { const c = copy(l); c[0].name = 'Other.pdf'; return c; }, false],
    ['an icon arrived', (l) => { const c = copy(l); c[1].iconDataURI = 'calventa://app/icons/ab.png'; return c; }, false],
    ['a path changed', (l) => { const c = copy(l); c[2].path += 'x'; return c; }, false],
    ['the category changed', (l) => { const c = copy(l); c[0].category = 'other'; return c; }, false],
    ['the source changed', (l) => { const c = copy(l); c[0].source = 'public'; return c; }, false],
    ['a folder became a file', (l) => { const c = copy(l); c[1].isDirectory = false; return c; }, false],
    ['the extension changed', (l) => { const c = copy(l); c[0].extension = '.txt'; return c; }, false],
    ['the link changed', (l) => { const c = copy(l); c[0].pathURI = 'file:///x'; return c; }, false],
    ['an item more', (l) => copy(l).concat([makeItem('new.txt')]), false],
    ['an item less', (l) => copy(l).slice(1), false],
    ['the order changed', (l) => copy(l).reverse(), false],
    ['an entry that is not an object', (l) => { const c = copy(l); c[1] = null; return c; }, false]
  ];
  for (const [name, change, expected] of cases) {
    it(name + (expected ? ': same' : ': different'), () => {
      const list = base();
      assert.equal(sameShownItems(list, change(list)), expected);
    });
  }
  it('the same array, and two empty lists, are the same; a missing list is not', () => {
    const list = base();
    assert.equal(sameShownItems(list, list), true);
    assert.equal(sameShownItems([], []), true);
    assert.equal(sameShownItems(null, []), false);
    assert.equal(sameShownItems(list, undefined), false);
  });
});

describe('launcher tile tokens', () => {
  const app = (name, icon = '') => ({ path: '/apps/' + name + '.desktop', name, iconDataURI: icon });
  const entries = (apps, folders = []) => [
    ...folders.map((f) => ({ kind: 'folder', key: 'folder:' + f.id, folder: f, apps: f.apps })),
    ...apps.map((a) => ({ kind: 'app', key: 'app:' + a.path, app: a }))
  ];
  const folder = (id, name, apps) => ({ id, name, apps, itemPaths: apps.map((a) => a.path) });

  it('equal entries from fresh objects give equal tokens', () => {
    const a = entries([app('Alpha'), app('Beta', 'calventa://app/icons/1.png')], [folder('f1', 'Work', [app('Gamma')])]);
    const b = entries([app('Alpha'), app('Beta', 'calventa://app/icons/1.png')], [folder('f1', 'Work', [app('Gamma')])]);
    assert.equal(sameTokens(tileTokens(a), tileTokens(b)), true);
  });

  const changes = [
    ['an app renamed', entries([app('Alpha 2'), app('Beta')], [folder('f1', 'Work', [app('Gamma')])])],
    ['an icon changed', entries([app('Alpha', 'calventa://app/icons/2.png'), app('Beta')], [folder('f1', 'Work', [app('Gamma')])])],
    ['the order changed', entries([app('Beta'), app('Alpha')], [folder('f1', 'Work', [app('Gamma')])])],
    ['a folder renamed', entries([app('Alpha'), app('Beta')], [folder('f1', 'Play', [app('Gamma')])])],
    ['an app moved into a folder', entries([app('Alpha')], [folder('f1', 'Work', [app('Gamma'), app('Beta')])])],
    ['a folder member changed its icon', entries([app('Alpha'), app('Beta')], [folder('f1', 'Work', [app('Gamma', 'calventa://app/icons/3.png')])])],
    ['a folder dissolved', entries([app('Alpha'), app('Beta'), app('Gamma')])]
  ];
  const before = tileTokens(entries([app('Alpha'), app('Beta')], [folder('f1', 'Work', [app('Gamma')])]));
  for (const [name, after] of changes) {
    it(name + ' gives other tokens', () => {
      assert.equal(sameTokens(before, tileTokens(after)), false);
    });
  }

  it('a tenth member of a folder is not in its preview, but its count is', () => {
    const nine = Array.from({ length: 9 }, (_, i) => app('App ' + i));
    const a = tileTokens(entries([], [folder('f', 'Many', nine.concat([app('Tenth')]))]));
    const b = tileTokens(entries([], [folder('f', 'Many', nine.concat([app('Other tenth')]))]));
    const c = tileTokens(entries([], [folder('f', 'Many', nine)]));
    assert.equal(sameTokens(a, b), true);
    assert.equal(sameTokens(a, c), false);
  });
});

describe('render log', () => {
  function timer(visible) {
    const lines = [];
    const state = { visible };
    const t = createRenderTimer({
      log: { info: (line) => lines.push(line) },
      now: () => 100,
      isVisible: () => state.visible,
      nextFrame: (fn) => fn()
    });
    return { t, lines, state };
  }

  it('logs a new count, a panel shown again and a changed inventory while shown; says kept or rebuilt', () => {
    const { t, lines, state } = timer(false);
    t.rendered(3, { folder: 1 }, null, 2, { kept: false, inventoryChanged: true });
    t.rendered(3, { folder: 1 }, null, 1, { kept: true });
    t.rendered(3, { folder: 1 }, null, 1, { kept: false, inventoryChanged: true });
    assert.equal(lines.length, 1, 'hidden, same count: not logged');
    state.visible = true;
    t.rendered(3, { folder: 1 }, null, 0.5, { kept: true });
    t.rendered(3, { folder: 1 }, null, 0.5, { kept: true });
    t.rendered(3, { folder: 1 }, null, 4, { kept: false, inventoryChanged: true });
    t.rendered(3, { folder: 1 }, null, 4, { kept: false, inventoryChanged: false });
    assert.equal(lines.length, 3);
    assert.match(lines[0], /3 items, 0 cards, tabs folder=1, hidden, rebuilt, script 2\.0 ms/);
    assert.match(lines[1], /panel, kept, script 0\.5 ms/);
    assert.match(lines[2], /panel, rebuilt, script 4\.0 ms/);
  });
});
