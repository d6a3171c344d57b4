import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { placeMenu, desktopItemMenuEntries, MENU_MARGIN } from '../../../frontend/src/views/shared/context-menu.js';
import { translator } from './lib/fakes.mjs';

// The canvas is 1584 x 920 units; a menu 160 x 48.
const canvas = { rootWidth: 1584, rootHeight: 920, menuWidth: 160, menuHeight: 48 };

describe('context menu placement', () => {
  const cases = [
    ['at the pointer, unscaled', { pointerX: 100, pointerY: 200 }, { left: 100, top: 200 }],
    ['pointer offset from the root, scaled by 0.5', { pointerX: 110, pointerY: 60, rootLeft: 10, rootTop: 20, scale: 0.5 }, { left: 200, top: 80 }],
    ['bottom-right corner pulled back inside', { pointerX: 1580, pointerY: 915 }, { left: 1584 - 160 - 12, top: 920 - 48 - 12 }],
    ['bottom-right corner at scale 0.46', { pointerX: 728, pointerY: 423, scale: 0.46 }, { left: 1412, top: 860 }],
    ['top-left corner pushed to the margin', { pointerX: 2, pointerY: -30 }, { left: 12, top: 12 }],
    ['whole pixels', { pointerX: 33.3, pointerY: 44.7 }, { left: 33, top: 45 }],
    ['a zero or broken scale counts as 1', { pointerX: 50, pointerY: 60, scale: 0 }, { left: 50, top: 60 }],
    ['not a number goes to the margin', { pointerX: NaN, pointerY: undefined }, { left: 12, top: 12 }]
  ];
  for (const [name, input, expected] of cases) {
    it(name, () => assert.deepEqual(placeMenu(Object.assign({}, canvas, input)), expected));
  }

  it('a menu larger than the root sits at the margin', () => {
    assert.deepEqual(placeMenu({ pointerX: 50, pointerY: 50, rootWidth: 100, rootHeight: 40, menuWidth: 160, menuHeight: 48 }),
      { left: MENU_MARGIN, top: MENU_MARGIN });
  });
});

describe('item menu entries', () => {
  it('"Open", "Show in folder", then the danger entry "Delete"; each runs its own flow', () => {
    const asked = [];
    const item = { path: '/d/a.txt', name: 'a.txt' };
    const entries = desktopItemMenuEntries(item, {
      t: translator('en-US'),
      onOpen: (i) => asked.push(['open', i]),
      onShowInFolder: (i) => asked.push(['show', i]),
      onDelete: (i) => asked.push(['delete', i])
    });
    assert.deepEqual(entries.map((e) => [e.label, Boolean(e.danger)]),
      [['Open', false], ['Show in folder', false], ['Delete', true]]);
    entries.forEach((e) => e.action());
    assert.deepEqual(asked, [['open', item], ['show', item], ['delete', item]]);
  });

  it('a host that cannot show folders gets no "Show in folder"; the Chinese labels', () => {
    const entries = desktopItemMenuEntries({ path: '/d/a.txt' }, {
      t: translator('zh-CN'), onOpen() {}, onShowInFolder: null, onDelete() {}
    });
    assert.deepEqual(entries.map((e) => e.label), ['打开', '删除']);
  });

  it('no menu for an item without a path', () => {
    const t = translator('en-US');
    assert.deepEqual(desktopItemMenuEntries({ name: 'x' }, { t, onDelete() {} }), []);
    assert.deepEqual(desktopItemMenuEntries(null, { t, onDelete() {} }), []);
  });
});
