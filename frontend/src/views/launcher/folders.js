// Application folders: the working copy, its local mirror and its first
// load from the host. The newer of the local copy and the stored file wins.
import { t } from '../../i18n/index.js';
import { callHost, hasBinding } from '../../host.js';

const STORAGE_APP_FOLDERS = 'calventa.appFolders.v2';
const STORAGE_APP_FOLDERS_SAVED_AT = 'calventa.appFolders.savedAt.v1';

export let appFolders = [];
let appFoldersReady = false;
let appFoldersLoadPromise = null;

function newAppFolderId() {
  return 'app-folder-' + Date.now() + '-' + Math.random().toString(36).slice(2, 8);
}

export function normalizeFolderItemsData(list) {
  if (!Array.isArray(list)) return [];
  const seen = new Set();
  const out = [];
  for (const entry of list) {
    let path = '';
    let name = '';
    let iconDataURI = '';
    if (typeof entry === 'string') {
      path = entry;
    } else if (entry && typeof entry === 'object') {
      path = typeof entry.path === 'string' && entry.path ? entry.path
        : (typeof entry.itemPath === 'string' ? entry.itemPath : '');
      name = typeof entry.name === 'string' ? entry.name : '';
      iconDataURI = typeof entry.iconDataURI === 'string' ? entry.iconDataURI : '';
    }
    path = String(path).trim();
    if (!path || seen.has(path)) continue;
    seen.add(path);
    out.push({ path, name: name.trim(), iconDataURI });
  }
  return out;
}

export function getFolderItems(folder) {
  if (!folder || typeof folder !== 'object') return [];
  const items = Array.isArray(folder.items) ? folder.items : [];
  const paths = Array.isArray(folder.itemPaths) ? folder.itemPaths : [];
  return normalizeFolderItemsData(items.concat(paths));
}

export function buildAppFolderRecord(id, name, items) {
  const normalizedItems = normalizeFolderItemsData(items);
  const folderName = Array.from(typeof name === 'string' ? name.trim() : '').slice(0, 24).join('');
  return {
    id: typeof id === 'string' && id ? id : newAppFolderId(),
    name: folderName || t('folder.untitled'),
    items: normalizedItems,
    itemPaths: normalizedItems.map((item) => item.path)
  };
}

export function normalizeAppFoldersData(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((folder) => folder && typeof folder === 'object')
    .map((folder) => buildAppFolderRecord(folder.id, folder.name, getFolderItems(folder)));
}

function readLocalAppFolders() {
  let folders = [];
  let savedAt = 0;
  try {
    const raw = window.localStorage.getItem(STORAGE_APP_FOLDERS);
    if (raw) folders = normalizeAppFoldersData(JSON.parse(raw));
  } catch (err) {
    console.error('Reading local app folders failed:', err);
    folders = [];
  }
  try {
    const value = Number(window.localStorage.getItem(STORAGE_APP_FOLDERS_SAVED_AT));
    savedAt = Number.isFinite(value) && value > 0 ? value : 0;
  } catch (err) {
    savedAt = 0;
  }
  return { folders, savedAt };
}

function writeLocalAppFolders(folders, savedAt) {
  try {
    window.localStorage.setItem(STORAGE_APP_FOLDERS_SAVED_AT, String(savedAt));
  } catch (err) {
    console.error('Saving app folder time failed:', err);
  }
  window.localStorage.setItem(STORAGE_APP_FOLDERS, JSON.stringify(folders));
}

export function setAppFolders(folders) {
  appFolders = folders;
}

export function persistAppFolders() {
  appFolders = normalizeAppFoldersData(appFolders);
  writeLocalAppFolders(appFolders, Date.now());
  callHost('SaveAppFolders', appFolders).catch((err) => {
    console.error('SaveAppFolders failed:', err);
  });
}

async function loadAppFoldersOnce() {
  const local = readLocalAppFolders();
  try {
    const stored = normalizeAppFoldersData(await callHost('LoadAppFolders'));
    let storedAt = 0;
    if (hasBinding('GetAppFoldersModifiedUnixMilli')) {
      try {
        const value = Number(await callHost('GetAppFoldersModifiedUnixMilli'));
        storedAt = Number.isFinite(value) && value > 0 ? value : 0;
      } catch (err) {
        console.error('GetAppFoldersModifiedUnixMilli failed:', err);
      }
    }
    if (local.folders.length > 0 && local.savedAt > storedAt) {
      appFolders = local.folders;
      persistAppFolders();
    } else if (stored.length > 0) {
      appFolders = stored;
      writeLocalAppFolders(appFolders, storedAt || Date.now());
    } else {
      appFolders = local.folders;
      if (appFolders.length > 0) persistAppFolders();
    }
  } catch (err) {
    console.error('LoadAppFolders failed:', err);
    appFolders = local.folders;
  }
}

export function ensureAppFoldersLoaded() {
  if (appFoldersReady) return Promise.resolve(appFolders);
  if (!appFoldersLoadPromise) {
    appFoldersLoadPromise = loadAppFoldersOnce().then(() => {
      appFoldersReady = true;
      appFoldersLoadPromise = null;
      return appFolders;
    });
  }
  return appFoldersLoadPromise;
}
