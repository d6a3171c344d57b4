import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createFolderModel } from '../../../frontend/src/views/launcher/folder-model.js';
import { createSaveQueue } from '../../../frontend/src/views/launcher/save-queue.js';
import {
  STORAGE_APP_FOLDERS, STORAGE_APP_FOLDERS_SAVED_AT, readLocalCopy
} from '../../../frontend/src/views/launcher/local-copy.js';
import { app, fakeClock, fakeHost, flush, memoryStorage, recordingLog, silentLog, translator } from './lib/fakes.mjs';

const t = translator('en-US');
const folder = (id, name, paths) => ({ id, name, items: paths.map((p) => ({ path: p, name: p.slice(1), iconDataURI: 'data:' + p })), itemPaths: paths });

function localStorageWith(folders, savedAt) {
  const init = {};
  if (folders) init[STORAGE_APP_FOLDERS] = JSON.stringify(folders);
  if (savedAt !== undefined) init[STORAGE_APP_FOLDERS_SAVED_AT] = String(savedAt);
  return memoryStorage(init);
}

function makeModel({ storage, methods, clock = fakeClock(), manual = false, log = silentLog }) {
  const host = fakeHost(Object.assign({ SaveAppFolders: null }, methods), { manual });
  const model = createFolderModel({ storage, host, clock, t, log });
  return { model, host, storage, clock };
}

describe('first load', () => {
  const L = [folder('l', 'Local', ['/l'])];
  const S = [folder('s', 'Stored', ['/s'])];
  const cases = [
    { name: 'newer local copy wins and is pushed', local: L, localAt: 2000, store: S, storeAt: 1000, want: 'l', sent: true },
    { name: 'equal times: the store wins', local: L, localAt: 1000, store: S, storeAt: 1000, want: 's', sent: false },
    { name: 'older local copy: the store wins', local: L, localAt: 500, store: S, storeAt: 1000, want: 's', sent: false },
    { name: 'empty store: local wins whatever the times', local: L, localAt: 1, store: [], storeAt: 1000, want: 'l', sent: true },
    { name: 'empty local copy: the store wins', local: [], localAt: 5000, store: S, storeAt: 1000, want: 's', sent: false },
    { name: 'local without a time: the store wins', local: L, localAt: undefined, store: S, storeAt: 1000, want: 's', sent: false },
    { name: 'no time method: any local time wins', local: L, localAt: 1, store: S, storeAt: null, want: 'l', sent: true },
    { name: 'time method rejects: counts as 0', local: L, localAt: 1, store: S, storeAt: new Error('stat'), want: 'l', sent: true },
    { name: 'load rejects: local copy, nothing sent', local: L, localAt: 1, store: new Error('broken file'), storeAt: 1000, want: 'l', sent: false },
    { name: 'both empty: nothing', local: null, localAt: undefined, store: [], storeAt: 0, want: null, sent: false }
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const methods = { LoadAppFolders: c.store };
      if (c.storeAt !== null) methods.GetAppFoldersModifiedUnixMilli = c.storeAt;
      const { model, host, storage } = makeModel({ storage: localStorageWith(c.local, c.localAt), methods });
      const first = model.ensureLoaded();
      assert.equal(model.ensureLoaded(), first, 'one pending load');
      await first;
      await flush();
      assert.equal(model.ready, true);
      assert.deepEqual(model.folders.map((f) => f.id), c.want ? [c.want] : []);
      assert.equal(host.callsOf('SaveAppFolders').length, c.sent ? 1 : 0);
      if (c.want === 's') {
        assert.equal(storage.getItem(STORAGE_APP_FOLDERS_SAVED_AT), '1000', 'the local copy takes the file time');
        assert.equal(JSON.parse(storage.getItem(STORAGE_APP_FOLDERS))[0].id, 's');
      }
    });
  }

  it('a winning local copy takes its icons back from the store by path', async () => {
    const local = [{ id: 'l', name: 'Local', items: [{ path: '/s', name: 's', iconDataURI: '' }], itemPaths: ['/s'] }];
    const { model, host } = makeModel({
      storage: localStorageWith(local, 5000),
      methods: { LoadAppFolders: S, GetAppFoldersModifiedUnixMilli: 10 }
    });
    await model.ensureLoaded();
    assert.equal(model.folders[0].items[0].iconDataURI, 'data:/s');
    assert.equal(host.callsOf('SaveAppFolders')[0].args[0][0].items[0].iconDataURI, 'data:/s');
  });

  it('a broken local copy counts as empty and is logged', async () => {
    const log = recordingLog();
    const storage = memoryStorage({ [STORAGE_APP_FOLDERS]: '{nope', [STORAGE_APP_FOLDERS_SAVED_AT]: '9e99' });
    const { model } = makeModel({ storage, methods: { LoadAppFolders: S, GetAppFoldersModifiedUnixMilli: 1 }, log });
    await model.ensureLoaded();
    assert.equal(model.folders[0].id, 's');
    assert.match(log.lines[0], /Reading local app folders failed/);
  });
});

describe('saving', () => {
  it('keeps icons out of the local copy and sends them to the store', async () => {
    const { model, host, storage } = makeModel({ storage: memoryStorage(), methods: { LoadAppFolders: [] } });
    await model.ensureLoaded();
    model.folders = [folder('a', 'A', ['/x'])];
    await model.persist();
    assert.equal(JSON.parse(storage.getItem(STORAGE_APP_FOLDERS))[0].items[0].iconDataURI, '');
    assert.equal(host.callsOf('SaveAppFolders')[0].args[0][0].items[0].iconDataURI, 'data:/x');
  });

  it('a full local storage still saves to the store, and no stale copy can win later', async () => {
    const stale = [folder('old', 'Old', ['/o'])];
    const storage = localStorageWith(stale, 1000);
    storage.setItem = function setItem(key) {
      if (key === STORAGE_APP_FOLDERS) {
        const err = new Error('quota'); err.name = 'QuotaExceededError'; throw err;
      }
      this.data.set(key, '9999');
    };
    const { model, host } = makeModel({ storage, methods: { LoadAppFolders: [] }, clock: fakeClock(5000) });
    await model.ensureLoaded();
    const made = model.createFolder('Fresh');
    assert.equal(made.ok, true, 'the change is not aborted');
    await flush();
    const sent = host.callsOf('SaveAppFolders');
    assert.equal(sent.at(-1).args[0].at(-1).name, 'Fresh');
    const local = readLocalCopy(storage, model.context(), silentLog);
    assert.deepEqual(local, { folders: [], savedAt: 0 }, 'the failed copy is gone with its time');
  });

  it('ten quick changes: one save in flight, the last list lands last', async () => {
    const { model, host, storage } = makeModel({ storage: memoryStorage(), methods: { LoadAppFolders: [] }, manual: true });
    const loading = model.ensureLoaded();
    host.settle();
    await flush();
    await loading;
    for (let i = 0; i < 10; i += 1) model.createFolder('F' + i);
    await flush();
    assert.equal(host.pending.length, 1, 'one save in flight');
    host.settle();
    await flush();
    assert.equal(host.pending.length, 1, 'then the latest waiting list');
    assert.equal(host.pending[0].args[0].length, 10);
    host.settle();
    await flush();
    assert.equal(host.pending.length, 0);
    assert.equal(host.callsOf('SaveAppFolders').length, 2);
    assert.equal(JSON.parse(storage.getItem(STORAGE_APP_FOLDERS)).length, 10);
  });

  it('while a newer list waits, the local copy stays newer than the file just written', async () => {
    const clock = fakeClock(1000);
    const { model, host, storage } = makeModel({ storage: memoryStorage(), methods: { LoadAppFolders: [] }, manual: true, clock });
    const loading = model.ensureLoaded();
    host.settle();
    await loading;
    model.createFolder('A');
    clock.advance(10);
    model.createFolder('B');
    clock.advance(10);
    await flush();
    host.settle();
    await flush();
    // The file was written at 1020 with [A]; the page holds [A, B].
    assert.ok(Number(storage.getItem(STORAGE_APP_FOLDERS_SAVED_AT)) > 1020);
  });

  it('a rejected save is logged and the local copy keeps the change', async () => {
    const log = recordingLog();
    const { model, storage } = makeModel({
      storage: memoryStorage(), methods: { LoadAppFolders: [], SaveAppFolders: new Error('disk full') }, log
    });
    await model.ensureLoaded();
    model.createFolder('Kept');
    await flush();
    await flush();
    assert.ok(log.lines.some((l) => /SaveAppFolders failed: .*disk full/.test(l)));
    assert.equal(JSON.parse(storage.getItem(STORAGE_APP_FOLDERS))[0].name, 'Kept');
  });
});

describe('save queue', () => {
  it('settles every push with the send that carried its list or a later one', async () => {
    const sent = [];
    const gates = [];
    const queue = createSaveQueue((list) => { sent.push(list); return new Promise((r) => gates.push(r)); });
    const results = [];
    const p1 = queue.push(1).then(() => results.push(1));
    const p2 = queue.push(2).then(() => results.push(2));
    const p3 = queue.push(3).then(() => results.push(3));
    await flush();
    assert.deepEqual(sent, [1]);
    gates.shift()();
    await flush();
    assert.deepEqual(sent, [1, 3]);
    assert.deepEqual(results, [1]);
    gates.shift()();
    await Promise.all([p1, p2, p3]);
    assert.deepEqual(results.sort(), [1, 2, 3]);
    assert.equal(queue.busy, false);
  });
});

describe('model operations', () => {
  it('move in, take out and make-from-two use the live inventory', async () => {
    const { model } = makeModel({ storage: memoryStorage(), methods: { LoadAppFolders: [] } });
    await model.ensureLoaded();
    const items = [app('Alpha', '/a.desktop'), app('Beta', '/b.desktop'), app('Gamma', '/c.desktop')];
    const made = model.createFolderFromLauncherDrop('/a.desktop', '/b.desktop', items);
    assert.equal(made.folder.name, 'Alpha · Beta');
    assert.equal(model.openFolderId, made.folder.id);
    assert.equal(model.createFolderFromLauncherDrop('/a.desktop', '/gone', items).ok, false);
    model.moveItemToFolder(made.folder.id, '/c.desktop', items);
    assert.deepEqual(model.folders[0].itemPaths, ['/b.desktop', '/a.desktop', '/c.desktop']);
    model.removeItemFromFolder(made.folder.id, '/a.desktop');
    assert.deepEqual(model.folders[0].itemPaths, ['/b.desktop', '/c.desktop']);
    model.dissolveFolder(made.folder.id);
    assert.equal(model.openFolderId, null, 'the open folder is forgotten with it');
  });
});
