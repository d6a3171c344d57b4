// The launcher's model: the folders' working copy, its first load, its saves
// and the launcher order. No DOM: storage, host calls, clock and texts are
// handed in. Operations return { ok, reason } so the view decides what to show.
import { newAppFolderId, normalizeAppFoldersData } from './folder-records.js';
import { chooseLoadedFolders, readLocalCopy, touchLocalCopy, writeLocalCopy } from './local-copy.js';
import { createSaveQueue } from './save-queue.js';
import { reconcileFolders } from './reconcile.js';
import {
  buildLauncherEntries, getApplicationItems, loadLauncherOrder, reorderKeys, saveLauncherOrder
} from './launcher-order.js';
import * as ops from './folder-ops.js';

// host: { call(method, ...args) -> Promise, has(method) -> boolean }.
export function createFolderModel({ storage, host, clock = Date.now, random = Math.random, t, log = console }) {
  const ctx = () => ({
    untitled: t('folder.untitled'),
    newName: t('folder.newName'),
    newId: () => newAppFolderId(clock(), random)
  });
  const queue = createSaveQueue((list) => host.call('SaveAppFolders', list), {
    onError: (err) => log.error('SaveAppFolders failed:', err),
    onSuperseded: () => touchLocalCopy(storage, clock() + 1, log)
  });

  const model = {
    folders: [],
    order: [],
    ready: false,
    loadPromise: null,
    openFolderId: null,

    ensureLoaded() {
      if (model.ready) return Promise.resolve(model.folders);
      if (!model.loadPromise) {
        model.loadPromise = loadOnce().then(() => {
          model.ready = true;
          model.loadPromise = null;
          return model.folders;
        });
      }
      return model.loadPromise;
    },

    // Normalise, keep locally (guarded), and always send to the store.
    // The returned promise settles with the store's answer; nobody has to wait.
    persist() {
      model.folders = normalizeAppFoldersData(model.folders, ctx());
      writeLocalCopy(storage, model.folders, clock(), log);
      return queue.push(model.folders).catch(() => {});
    },

    commit(folders) {
      model.folders = folders;
      if (model.openFolderId && !model.folders.some((f) => f.id === model.openFolderId)) model.openFolderId = null;
      return model.persist();
    },

    sync(items, desktopReady) {
      const result = reconcileFolders(model.folders, getApplicationItems(items), Boolean(desktopReady));
      model.folders = result.folders;
      if (model.openFolderId && !model.folders.some((f) => f.id === model.openFolderId)) model.openFolderId = null;
      if (result.changed) model.persist();
      return result.changed;
    },

    entries(items, filter, matches) {
      return buildLauncherEntries({
        folders: model.folders, applications: getApplicationItems(items), order: model.order, filter, matches
      });
    },

    loadOrder() {
      model.order = loadLauncherOrder(storage, log);
      return model.order;
    },

    setOrder(order) {
      model.order = order;
      saveLauncherOrder(storage, order, log);
    },

    reorder(items, draggedKey, targetKey, mode) {
      const keys = model.entries(items, '', () => true).map((entry) => entry.key);
      const next = reorderKeys(keys, draggedKey, targetKey, mode);
      if (!next) return false;
      model.setOrder(next);
      return true;
    },

    findFolder: (id) => ops.findFolder(model.folders, id),
    hasDuplicateName: (name, exceptId) => ops.hasDuplicateName(model.folders, name, exceptId),

    createFolder(name) {
      return apply(ops.createFolder(model.folders, name, ctx()), (r) => { model.openFolderId = r.folder.id; });
    },
    renameFolder(id, name) {
      return apply(ops.renameFolder(model.folders, id, name, ctx()));
    },
    dissolveFolder(id) {
      return apply(ops.dissolveFolder(model.folders, id));
    },
    moveItemToFolder(id, path, items) {
      const live = getApplicationItems(items).find((app) => app.path === path) || null;
      return apply(ops.moveItemToFolder(model.folders, id, path, live, ctx()), () => { model.openFolderId = id; });
    },
    removeItemFromFolder(id, path) {
      return apply(ops.removeItemFromFolder(model.folders, id, path, ctx()));
    },
    // No save: the caller saves once after its own change.
    removeItemFromAllFolders(path, excludeFolderId = null) {
      model.folders = ops.removeItemFromAllFolders(model.folders, path, excludeFolderId, ctx());
    },
    createFolderFromLauncherDrop(sourcePath, targetPath, items) {
      const apps = getApplicationItems(items);
      const source = apps.find((app) => app.path === sourcePath);
      const target = apps.find((app) => app.path === targetPath);
      if (!source || !target) return { ok: false, reason: 'invalid' };
      return apply(ops.createFolderFromTwo(model.folders, source, target, ctx()),
        (r) => { model.openFolderId = r.folder.id; });
    },

    // Organize's changes reach the working copy, the local copy and the
    // order only after the store took them; a failure changes nothing.
    async commitOrganized(result) {
      const folders = normalizeAppFoldersData(result.folders, ctx());
      // Stamped before the store wrote its file, so the file counts as the
      // newer copy at the next start, as after any other save.
      const savedAt = clock();
      await queue.push(folders);
      model.folders = folders;
      writeLocalCopy(storage, folders, savedAt, log);
      model.setOrder(result.order);
      model.openFolderId = null;
    },

    get saveBusy() {
      return queue.busy;
    },
    context: ctx
  };

  function apply(result, onOk) {
    if (!result.ok) return result;
    if (onOk) onOk(result);
    model.commit(result.folders);
    return result;
  }

  async function loadOnce() {
    const local = readLocalCopy(storage, ctx(), log);
    let stored = [];
    let storedAt = 0;
    let loadFailed = false;
    try {
      stored = normalizeAppFoldersData(await host.call('LoadAppFolders'), ctx());
      if (host.has('GetAppFoldersModifiedUnixMilli')) {
        try {
          const value = Number(await host.call('GetAppFoldersModifiedUnixMilli'));
          storedAt = Number.isFinite(value) && value > 0 ? value : 0;
        } catch (err) {
          log.error('GetAppFoldersModifiedUnixMilli failed:', err);
        }
      }
    } catch (err) {
      log.error('LoadAppFolders failed:', err);
      loadFailed = true;
    }
    const choice = chooseLoadedFolders({
      local: local.folders, localSavedAt: local.savedAt, stored, storedAt, loadFailed
    });
    model.folders = choice.folders;
    if (choice.sendToStore) {
      model.persist();
    } else if (choice.writeLocal) {
      writeLocalCopy(storage, model.folders, storedAt || clock(), log);
    }
  }

  return model;
}
