// The page's own copy of the folders in local storage, beside the time it
// was written. Icons stay out of it: every member carries a PNG data URI and
// a full quota would refuse the whole copy. A write that fails leaves no
// copy at all, so a stale copy can never win the next start-up comparison.
import { normalizeAppFoldersData } from './folder-records.js';

export const STORAGE_APP_FOLDERS = 'calventa.appFolders.v2';
export const STORAGE_APP_FOLDERS_SAVED_AT = 'calventa.appFolders.savedAt.v1';

export function withoutIcons(folders) {
  return folders.map((folder) => ({
    id: folder.id,
    name: folder.name,
    items: folder.items.map((item) => ({ path: item.path, name: item.name, iconDataURI: '' })),
    itemPaths: folder.itemPaths.slice()
  }));
}

export function readLocalCopy(storage, ctx, log = console) {
  let folders = [];
  let savedAt = 0;
  try {
    const raw = storage.getItem(STORAGE_APP_FOLDERS);
    if (raw) folders = normalizeAppFoldersData(JSON.parse(raw), ctx);
  } catch (err) {
    log.error('Reading local app folders failed:', err);
    folders = [];
  }
  try {
    const value = Number(storage.getItem(STORAGE_APP_FOLDERS_SAVED_AT));
    savedAt = Number.isFinite(value) && value > 0 ? value : 0;
  } catch (err) {
    savedAt = 0;
  }
  return { folders, savedAt };
}

function forget(storage) {
  for (const key of [STORAGE_APP_FOLDERS_SAVED_AT, STORAGE_APP_FOLDERS]) {
    try {
      storage.removeItem(key);
    } catch (err) {
      // Nothing more can be done; an absent copy is what we wanted.
    }
  }
}

// The time goes last: a copy whose time was written is a complete copy.
export function writeLocalCopy(storage, folders, savedAt, log = console) {
  try {
    storage.removeItem(STORAGE_APP_FOLDERS_SAVED_AT);
    storage.setItem(STORAGE_APP_FOLDERS, JSON.stringify(withoutIcons(folders)));
    storage.setItem(STORAGE_APP_FOLDERS_SAVED_AT, String(savedAt));
    return true;
  } catch (err) {
    log.error('Saving local app folders failed:', err);
    forget(storage);
    return false;
  }
}

// Only the time: used when the copy is known to be newer than the file.
export function touchLocalCopy(storage, savedAt, log = console) {
  try {
    if (storage.getItem(STORAGE_APP_FOLDERS) === null) return false;
    storage.setItem(STORAGE_APP_FOLDERS_SAVED_AT, String(savedAt));
    return true;
  } catch (err) {
    log.error('Saving app folder time failed:', err);
    return false;
  }
}

// Icons the local copy left out, taken back from the store's list by path.
export function withIconsFrom(folders, source) {
  const icons = new Map();
  for (const folder of source) {
    for (const item of folder.items) if (item.iconDataURI) icons.set(item.path, item.iconDataURI);
  }
  return folders.map((folder) => Object.assign({}, folder, {
    items: folder.items.map((item) => (item.iconDataURI || !icons.has(item.path)
      ? item : Object.assign({}, item, { iconDataURI: icons.get(item.path) })))
  }));
}

// Which copy the first load keeps:
// - a non-empty local copy written after the file: the local copy, sent to the store;
// - else a non-empty store list: the store's, written to the local copy with the file's time;
// - else the local copy (maybe empty), sent to the store when not empty.
// A failed load keeps the local copy and sends nothing.
export function chooseLoadedFolders({ local, localSavedAt, stored, storedAt, loadFailed }) {
  if (loadFailed) return { folders: local, from: 'local', sendToStore: false, writeLocal: false };
  if (local.length > 0 && localSavedAt > storedAt) {
    return { folders: withIconsFrom(local, stored), from: 'local', sendToStore: true, writeLocal: true };
  }
  if (stored.length > 0) return { folders: stored, from: 'store', sendToStore: false, writeLocal: true };
  return { folders: local, from: 'local', sendToStore: local.length > 0, writeLocal: local.length > 0 };
}
