import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { reconcileFolders, displayNameKey } from '../../../frontend/src/views/launcher/reconcile.js';
import {
  buildLauncherEntries, getApplicationItems, orderWithFront, parseLauncherOrder, reorderKeys
} from '../../../frontend/src/views/launcher/launcher-order.js';
import { createFolderModel } from '../../../frontend/src/views/launcher/folder-model.js';
import { matchesFilter } from '../../../frontend/src/views/shared/categories.js';
import { app, fakeHost, memoryStorage, silentLog, translator } from './lib/fakes.mjs';

const rec = (id, name, items) => ({ id, name, items, itemPaths: items.map((i) => i.path) });

describe('reconciliation', () => {
  const apps = [app('Code', '/new/code.desktop'), app('Files', '/files.desktop'),
    app('Twin', '/a/twin.desktop'), app('Twin', '/b/twin.desktop')];

  it('not ready: keeps every member, even missing and duplicated ones', () => {
    const folders = [rec('f', 'F', [{ path: '/gone', name: 'Gone', iconDataURI: '' }, { path: '/files.desktop', name: 'Old', iconDataURI: '' }]),
      rec('g', 'G', [{ path: '/files.desktop', name: '', iconDataURI: '' }])];
    const { folders: out, changed } = reconcileFolders(folders, apps, false);
    assert.deepEqual(out[0].itemPaths, ['/gone', '/files.desktop']);
    assert.deepEqual(out[1].itemPaths, ['/files.desktop']);
    assert.equal(out[0].items[1].name, 'Files', 'names still refresh from live items');
    assert.equal(changed, true);
  });

  it('ready: relinks by a unique display name, drops the rest and later duplicates', () => {
    const folders = [
      rec('f', 'F', [
        { path: '/old/Code.desktop', name: 'Code.desktop', iconDataURI: '' },
        { path: '/old/twin.desktop', name: 'Twin', iconDataURI: '' },
        { path: '/gone', name: 'Gone', iconDataURI: 'data:keep' }
      ]),
      rec('g', 'G', [{ path: '/new/code.desktop', name: 'Code', iconDataURI: '' }, { path: '/files.desktop', name: 'Files', iconDataURI: '' }])
    ];
    const { folders: out, changed } = reconcileFolders(folders, apps, true);
    assert.equal(changed, true);
    assert.deepEqual(out[0].itemPaths, ['/new/code.desktop'], 'relinked; two twins are no candidate; gone dropped');
    assert.deepEqual(out[1].itemPaths, ['/files.desktop'], 'the first folder keeps a path saved twice');
    assert.equal(out[0].items[0].iconDataURI, apps[0].iconDataURI);
    assert.deepEqual(folders[0].itemPaths.length, 3, 'input untouched');
  });

  it('reports no change when live names and icons match', () => {
    const folders = [rec('f', 'F', [{ path: '/files.desktop', name: 'Files', iconDataURI: apps[1].iconDataURI }])];
    assert.equal(reconcileFolders(folders, apps, true).changed, false);
  });

  it('keys display names without case, extension and extra spaces', () => {
    assert.equal(displayNameKey('  My   App.LNK ', ''), 'my app');
    assert.equal(displayNameKey('', '/x/Tool.desktop'), '/x/tool');
  });

  it('the model saves after a change and forgets a vanished open folder', async () => {
    const host = fakeHost({ LoadAppFolders: [rec('f', 'F', [{ path: '/gone', name: 'Gone', iconDataURI: '' }])], SaveAppFolders: null, GetAppFoldersModifiedUnixMilli: 5 });
    const model = createFolderModel({ storage: memoryStorage(), host, t: translator(), log: silentLog });
    await model.ensureLoaded();
    model.openFolderId = 'f';
    assert.equal(model.sync(apps, false), false);
    assert.equal(model.sync(apps, true), true);
    assert.deepEqual(model.folders[0].itemPaths, []);
    assert.equal(model.openFolderId, 'f', 'an emptied folder stays');
    model.folders = [];
    model.sync(apps, true);
    assert.equal(model.openFolderId, null);
  });
});

describe('launcher entries and order', () => {
  const A = app('Alpha', '/alpha');
  const B = app('beta', '/beta');
  const C = app('Charlie', '/charlie');
  const N = app('New', '/new');
  const F = rec('F', 'Folder', [{ path: '/charlie', name: 'Charlie', iconDataURI: '' }]);
  const G = rec('G', 'Games', []);
  const keys = (entries) => entries.map((e) => e.key);

  it('defaults to folders by name, then unassigned applications by name', () => {
    const entries = buildLauncherEntries({ folders: [G, F], applications: [A, B, C], order: [] });
    assert.deepEqual(keys(entries), ['folder:F', 'folder:G', 'app:/alpha', 'app:/beta']);
    assert.equal(entries[0].apps[0], C);
  });

  it('saved order first, new entries after in default order', () => {
    const order = ['app:/beta', 'folder:F', 'app:/vanished', 7, 'app:/beta'];
    assert.deepEqual(keys(buildLauncherEntries({ folders: [F], applications: [A, B, N], order })),
      ['app:/beta', 'folder:F', 'app:/alpha', 'app:/new']);
    assert.deepEqual(keys(buildLauncherEntries({ folders: [F, G], applications: [A, B, N], order })),
      ['app:/beta', 'folder:F', 'folder:G', 'app:/alpha', 'app:/new']);
  });

  it('filters: a folder shows when its name or one of its apps matches', () => {
    const t = translator('en-US');
    const matches = (item) => matchesFilter(item, 'char', t);
    const entries = buildLauncherEntries({ folders: [F, G], applications: [A, B, C], order: [], filter: ' CHAR ', matches });
    assert.deepEqual(keys(entries), ['folder:F']);
    const byName = buildLauncherEntries({ folders: [F, G], applications: [A, B, C], order: [], filter: 'games', matches: () => false });
    assert.deepEqual(keys(byName), ['folder:G']);
  });

  it('reorders before, after and to the end', () => {
    const k = ['a', 'b', 'c', 'd'];
    assert.deepEqual(reorderKeys(k, 'd', 'b', 'before'), ['a', 'd', 'b', 'c']);
    assert.deepEqual(reorderKeys(k, 'a', 'c', 'after'), ['b', 'c', 'a', 'd']);
    assert.deepEqual(reorderKeys(k, 'b', 'zz', 'before'), ['a', 'c', 'd', 'b']);
    assert.equal(reorderKeys(k, 'a', 'b', 'before'), null, 'already there');
    assert.equal(reorderKeys(k, 'a', 'a', 'after'), null);
    assert.equal(reorderKeys(k, '', 'a', 'after'), null);
  });

  it('puts keys in front once', () => {
    assert.deepEqual(orderWithFront(['x', 'f2', 'y'], ['f1', 'f2', 'f1']), ['f1', 'f2', 'x', 'y']);
    assert.deepEqual(orderWithFront([], ['f1']), ['f1']);
  });

  it('parses the stored order defensively', () => {
    assert.deepEqual(parseLauncherOrder(null, silentLog), []);
    assert.deepEqual(parseLauncherOrder('{"a":1}', silentLog), []);
    assert.deepEqual(parseLauncherOrder('["a", "", 3, "b"]', silentLog), ['a', 'b']);
    assert.deepEqual(parseLauncherOrder('[oops', silentLog), []);
  });

  it('takes applications from the inventory sorted by name', () => {
    const items = [C, { name: 'doc', path: '/d.pdf', source: 'user', extension: '.pdf' }, A,
      { name: 'link', path: '/l.desktop', source: 'user', extension: '.desktop' }];
    assert.deepEqual(getApplicationItems(items).map((i) => i.name), ['Alpha', 'Charlie', 'link']);
  });

  it('the model reorders against what is shown and saves the order', async () => {
    const storage = memoryStorage();
    const host = fakeHost({ LoadAppFolders: [F], SaveAppFolders: null });
    const model = createFolderModel({ storage, host, t: translator(), log: silentLog });
    await model.ensureLoaded();
    model.loadOrder();
    assert.equal(model.reorder([A, B, C], 'app:/beta', 'folder:F', 'before'), true);
    assert.deepEqual(JSON.parse(storage.getItem('calventa.launcherOrder.v1')), ['app:/beta', 'folder:F', 'app:/alpha']);
    assert.equal(model.reorder([A, B, C], 'app:/beta', 'folder:F', 'before'), false);
  });
});

describe('drop zones', async () => {
  const { computeReorderMode, decideDrop } = await import('../../../frontend/src/views/launcher/drop-zones.js');

  it('a 100 px tile has 28 px edges, a 200 px tile 36 px', () => {
    const cases = [
      [100, 0, 'before'], [100, 27.9, 'before'], [100, 28, null], [100, 50, null], [100, 72, null], [100, 72.1, 'after'],
      [200, 35.9, 'before'], [200, 36, null], [200, 164, null], [200, 164.1, 'after'], [0, 0, null]
    ];
    for (const [w, x, want] of cases) assert.equal(computeReorderMode(w, x, false), want, `${w}/${x}`);
    assert.equal(computeReorderMode(100, 49, true), 'before');
    assert.equal(computeReorderMode(100, 50, true), 'after');
  });

  it('decides self drops, merges, moves in and folder reorders', () => {
    const app = { kind: 'app', path: '/b' };
    const folder = { kind: 'folder', folderId: 'f', exists: true };
    assert.deepEqual(decideDrop({ path: '/a' }, app, 100, 50), { action: 'merge' });
    assert.deepEqual(decideDrop({ path: '/b' }, app, 100, 5), { action: 'self' });
    assert.deepEqual(decideDrop({ path: '/a' }, folder, 100, 50), { action: 'moveIn' });
    assert.deepEqual(decideDrop({ path: '/a' }, { kind: 'folder', folderId: 'gone', exists: false }, 100, 50), { action: 'none' });
    assert.deepEqual(decideDrop({ path: '/a' }, app, 100, 90), { action: 'reorder', mode: 'after' });
    assert.deepEqual(decideDrop({ folderId: 'g' }, app, 100, 50), { action: 'reorder', mode: 'after' });
    assert.deepEqual(decideDrop({ folderId: 'f' }, folder, 100, 10), { action: 'self' });
    assert.deepEqual(decideDrop({}, app, 100, 50), { action: 'none' });
  });
});
