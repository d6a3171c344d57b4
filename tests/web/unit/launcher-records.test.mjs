import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildAppFolderName, buildAppFolderRecord, getFolderItems, normalizeAppFoldersData, normalizeFolderName,
  resolveFolderApplications, newAppFolderId
} from '../../../frontend/src/views/launcher/folder-records.js';
import { createFolder, renameFolder, moveItemToFolder, createFolderFromTwo, dissolveFolder, removeItemFromFolder }
  from '../../../frontend/src/views/launcher/folder-ops.js';
import { app } from './lib/fakes.mjs';

let counter = 0;
const ctx = { untitled: 'Untitled folder', newName: 'New folder', newId: () => 'id-' + (++counter) };

describe('folder records', () => {
  it('puts paths listed only in itemPaths after the items, items winning', () => {
    const items = getFolderItems({
      items: [{ path: ' /a ', name: ' A ', iconDataURI: 'data:x' }, { itemPath: '/b' }, { path: '' }, 'x', 7],
      itemPaths: ['/a', '/c', '']
    });
    assert.deepEqual(items, [
      { path: '/a', name: 'A', iconDataURI: 'data:x' },
      { path: '/b', name: '', iconDataURI: '' },
      { path: 'x', name: '', iconDataURI: '' },
      { path: '/c', name: '', iconDataURI: '' }
    ]);
    assert.deepEqual(getFolderItems(null), []);
  });

  it('normalizes a list: new ids, untitled names, no dropped record', () => {
    const list = normalizeAppFoldersData([{ id: 5, name: '  ', itemPaths: ['/a'] }, null, { id: 'keep', name: 'N' }], ctx);
    assert.equal(list.length, 2);
    assert.match(list[0].id, /^id-/);
    assert.equal(list[0].name, 'Untitled folder');
    assert.deepEqual(list[0].itemPaths, ['/a']);
    assert.equal(list[1].id, 'keep');
    assert.deepEqual(normalizeAppFoldersData('nope', ctx), []);
  });

  it('makes ids of the creation time and six base-36 characters', () => {
    assert.match(newAppFolderId(1700000000123, () => 0.123456789), /^app-folder-1700000000123-[0-9a-z]{1,6}$/);
  });

  it('cuts names to 24 code points, never inside an emoji', () => {
    const cases = [
      ['  plain  ', 'plain'],
      ['a'.repeat(23) + '😀😀', 'a'.repeat(23) + '😀'],
      ['😀'.repeat(30), '😀'.repeat(24)],
      ['x'.repeat(23) + ' y', 'x'.repeat(23)],
      ['\u3000全角空格\u3000', '全角空格'],
      [42, '']
    ];
    for (const [input, expected] of cases) {
      const name = normalizeFolderName(input);
      assert.equal(name, expected, JSON.stringify(input));
      assert.ok(!/[\ud800-\udbff]$/.test(name), 'no lone high surrogate at the end');
    }
    assert.equal(buildAppFolderRecord('i', '😀'.repeat(30), [], ctx).name, '😀'.repeat(24));
  });

  it('names a folder after its first two applications without extensions', () => {
    const cases = [
      [[], 'New folder'],
      [[{ name: 'Code.lnk' }], 'Code'],
      [[{ name: 'Source.lnk' }, { name: 'Target' }, { name: 'Third' }], 'Source · Target'],
      [[{ name: '' }, { name: 'B.exe' }], 'B'],
      [[{ name: 'Dotted.' }], 'Dotted.'],
      [[{ name: 'A very long application name.lnk' }, { name: 'Other' }], 'A very long application '.trim()],
      [[{ name: '.lnk' }], 'New folder']
    ];
    for (const [items, expected] of cases) assert.equal(buildAppFolderName(items, 'New folder'), expected, JSON.stringify(items));
  });

  it('resolves members from the inventory, else from their snapshot', () => {
    const live = app('Live', '/apps/live.desktop');
    const resolved = resolveFolderApplications(
      { items: [{ path: live.path, name: 'old' }, { path: 'C:\\Apps\\Gone Tool.LNK', name: '', iconDataURI: 'data:g' }] },
      new Map([[live.path, live]]));
    assert.equal(resolved[0], live);
    assert.deepEqual(resolved[1], {
      id: 'C:\\Apps\\Gone Tool.LNK', name: 'Gone Tool.LNK', path: 'C:\\Apps\\Gone Tool.LNK',
      pathURI: 'file:///C:/Apps/Gone%20Tool.LNK', source: 'snapshot', category: 'application',
      extension: '.lnk', isDirectory: false, modifiedUnix: 0, iconDataURI: 'data:g'
    });
  });
});

describe('folder operations', () => {
  const base = () => [buildAppFolderRecord('f1', 'Work', [{ path: '/a', name: 'A' }], ctx),
    buildAppFolderRecord('f2', 'Play', [{ path: '/b', name: 'B' }], ctx)];

  it('create trims, cuts and refuses empty and duplicate names', () => {
    assert.deepEqual(createFolder(base(), '   ', ctx), { ok: false, reason: 'empty' });
    assert.deepEqual(createFolder(base(), ' WORK ', ctx), { ok: false, reason: 'duplicate' });
    const made = createFolder(base(), '  New 😀 ', ctx);
    assert.equal(made.ok, true);
    assert.equal(made.folders.length, 3);
    assert.equal(made.folder.name, 'New 😀');
    assert.deepEqual(made.folder.items, []);
  });

  it('rename normalises the answer first, then compares', () => {
    const long = 'Play' + ' '.repeat(30) + 'x';
    const cases = [
      ['  play  ', { ok: false, reason: 'duplicate' }],
      [long, { ok: false, reason: 'duplicate' }],
      ['   ', { ok: false, reason: 'empty' }]
    ];
    for (const [answer, expected] of cases) assert.deepEqual(renameFolder(base(), 'f1', answer, ctx), expected, JSON.stringify(answer));
    const same = renameFolder(base(), 'f1', ' work ', ctx);
    assert.equal(same.ok, true, 'its own name in another case is fine');
    const renamed = renameFolder(base(), 'f1', 'Tools', ctx);
    assert.equal(renamed.folders[0].name, 'Tools');
    assert.deepEqual(renamed.folders[0].itemPaths, ['/a']);
    assert.deepEqual(renameFolder(base(), 'nope', 'x', ctx), { ok: false, reason: 'missing' });
  });

  it('move in takes the path out of every other folder and appends a snapshot once', () => {
    const live = app('B app', '/b');
    const moved = moveItemToFolder(base(), 'f1', '/b', live, ctx);
    assert.deepEqual(moved.folders[0].itemPaths, ['/a', '/b']);
    assert.equal(moved.folders[0].items[1].name, 'B app');
    assert.deepEqual(moved.folders[1].itemPaths, []);
    const again = moveItemToFolder(moved.folders, 'f1', '/b', live, ctx);
    assert.deepEqual(again.folders[0].itemPaths, ['/a', '/b']);
    assert.equal(moveItemToFolder(base(), 'gone', '/b', live, ctx).ok, false);
  });

  it('makes a folder of two: target first, named source · target', () => {
    const source = app('Alpha.lnk', '/a');
    const target = app('Beta', '/x');
    const made = createFolderFromTwo(base(), source, target, ctx);
    assert.equal(made.folder.name, 'Alpha · Beta');
    assert.deepEqual(made.folder.itemPaths, ['/x', '/a']);
    assert.deepEqual(made.folders[0].itemPaths, [], 'taken out of its old folder');
    assert.equal(createFolderFromTwo(base(), source, source, ctx).ok, false);
  });

  it('dissolves and removes', () => {
    assert.deepEqual(dissolveFolder(base(), 'f1').folders.map((f) => f.id), ['f2']);
    assert.deepEqual(removeItemFromFolder(base(), 'f2', '/b', ctx).folders[1].itemPaths, []);
    assert.equal(removeItemFromFolder(base(), 'f2', '/zz', ctx).ok, false);
  });
});
