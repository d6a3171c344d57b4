import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  groupItems, tabCounts, tabBarModel, contentModel, searchModel, resolveActiveTab, scrollButtonHidden, SEARCH_ORDER
} from '../../../frontend/src/views/items/item-model.js';
import { itemFileURI, itemTooltip, dragOutData } from '../../../frontend/src/views/items/card-data.js';
import { normalizeText } from '../../../frontend/src/views/shared/text.js';
import { syntheticInventory, expectedCounts, makeItem } from '../lib/inventory.mjs';
import { translator } from './lib/fakes.mjs';

const items = syntheticInventory();
const en = translator('en-US');
const zh = translator('zh-CN');

describe('tabs and counts', () => {
  it('counts every tab, never applications', () => {
    const counts = tabCounts(groupItems(items, '', en));
    assert.deepEqual(counts, expectedCounts());
    const apps = groupItems(items, '', en).get('application');
    assert.equal(apps.length, 50);
    assert.ok(apps.some((i) => i.name === 'Public Tool.lnk'));
    assert.ok(!apps.some((i) => i.name === 'Stray.lnk'));
  });

  it('keeps the list order inside a tab', () => {
    const grid = contentModel(groupItems(items, '', en), 'image', false);
    assert.equal(grid.kind, 'grid');
    assert.deepEqual(grid.items.map((i) => i.name), items.filter((i) => i.category === 'image').map((i) => i.name));
  });

  it('marks the active tab without a filter, the matching tabs with one', () => {
    const plain = tabBarModel(groupItems(items, '', en), 'archive', false);
    assert.deepEqual(plain.filter((b) => b.active).map((b) => b.key), ['archive']);
    assert.ok(plain.every((b) => !b.match));
    const f = normalizeText('  PDF  ');
    const searched = tabBarModel(groupItems(items, f, en), 'archive', true);
    assert.ok(searched.every((b) => !b.active));
    assert.deepEqual(searched.filter((b) => b.match).map((b) => b.key), ['folder', 'document']);
    assert.equal(searched.find((b) => b.key === 'archive').count, 0);
  });

  it('an empty tab has count 0 and an empty grid', () => {
    const only = [makeItem('a.txt', { category: 'document' })];
    const groups = groupItems(only, '', en);
    assert.equal(tabCounts(groups).image, 0);
    assert.deepEqual(contentModel(groups, 'image', false).items, []);
  });

  it('an unknown tab falls back to folders', () => {
    assert.equal(resolveActiveTab('application'), 'folder');
    assert.equal(resolveActiveTab(undefined), 'folder');
    assert.equal(resolveActiveTab('image'), 'image');
    assert.equal(contentModel(groupItems(items, '', en), 'nope', false).items.length, 40);
  });

  it('skips entries that are not items', () => {
    const groups = groupItems([null, 7, 'x', makeItem('a.png', { category: 'image' })], '', en);
    assert.equal(tabCounts(groups).image, 1);
    assert.equal(groupItems(undefined, '', en).get('folder').length, 0);
  });
});

describe('filtering and search results', () => {
  it('a filter with spaces finds every item whose text holds it', () => {
    const f = normalizeText('  PDF ');
    const groups = groupItems(items, f, en);
    const expected = items.filter((i) => `${i.name} ${i.path}`.toLowerCase().includes('pdf')).length;
    assert.equal([...groups.values()].reduce((n, list) => n + list.length, 0), expected);
    const content = contentModel(groups, 'image', true);
    assert.deepEqual(content.sections.map((s) => s.key), ['folder', 'document']);
    assert.equal(content.sections[0].items[0].name, 'x.pdf');
  });

  it('lists applications first, then the tabs in order', () => {
    const sections = searchModel(groupItems(items, '0', en), true);
    assert.deepEqual(sections.map((s) => s.key), SEARCH_ORDER);
    assert.equal(sections[0].labelKey, 'tab.application');
  });

  it('finds a whole tab or source by its label in either language', () => {
    const images = searchModel(groupItems(items, 'images', en), true);
    assert.deepEqual(images.map((s) => [s.key, s.items.length]), [['image', 50]]);
    const pictures = searchModel(groupItems(items, '图片', zh), true);
    assert.deepEqual(pictures.map((s) => [s.key, s.items.length]), [['image', 50]]);
    const pub = searchModel(groupItems(items, normalizeText('Public Desktop'), en), true);
    assert.deepEqual(pub.map((s) => s.key), ['application']);
    const pinned = searchModel(groupItems(items, '任务栏固定', zh), true);
    assert.equal(pinned[0].items.length, 9);
  });

  it('no match gives no sections; no filter gives no results at all', () => {
    assert.deepEqual(searchModel(groupItems(items, 'zzzz-nothing', en), true), []);
    assert.equal(searchModel(groupItems(items, '', en), false), null);
  });

  it('finds emoji and markup-like names as plain text', () => {
    const fam = searchModel(groupItems(items, '👨‍👩‍👧', en), true);
    assert.equal(fam[0].items[0].name, '👨‍👩‍👧 family');
    const markup = searchModel(groupItems(items, '<img', en), true);
    assert.equal(markup.length, 1);
  });
});

describe('card data', () => {
  it('links only to file addresses', () => {
    assert.equal(itemFileURI({ path: '/d/a b', pathURI: 'file:///d/a%20b' }), 'file:///d/a%20b');
    assert.equal(itemFileURI({ path: '/d/x', pathURI: 'javascript:alert(1)' }), 'file:///d/x');
    assert.equal(itemFileURI({ path: '/d/x', pathURI: 'https://example.invalid/' }), 'file:///d/x');
    assert.equal(itemFileURI({ path: '', pathURI: '' }), '');
  });

  it('tooltip is name, line break, path', () => {
    assert.equal(itemTooltip({ name: 'a', path: '/d/a' }), 'a\n/d/a');
  });

  it('drag data: uri list and path, DownloadURL for files only', () => {
    const file = makeItem('Report 1.pdf', { category: 'document' });
    assert.deepEqual(dragOutData(file), [
      ['text/uri-list', file.pathURI],
      ['text/plain', file.path],
      ['DownloadURL', 'application/octet-stream:Report 1.pdf:' + file.pathURI]
    ]);
    const folder = makeItem('Stuff', { isDirectory: true });
    assert.deepEqual(dragOutData(folder).map(([type]) => type), ['text/uri-list', 'text/plain']);
  });
});

describe('scroll button', () => {
  it('hidden below 220 px', () => {
    assert.equal(scrollButtonHidden(0), true);
    assert.equal(scrollButtonHidden(219.5), true);
    assert.equal(scrollButtonHidden(220), false);
    assert.equal(scrollButtonHidden(NaN), true);
  });
});
