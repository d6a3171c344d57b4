// Folder records as the page keeps them, the local copy and the store take
// them: { id, name, items: [{ path, name, iconDataURI }], itemPaths }.
import { cutCodePoints, normalizeText } from '../shared/text.js';
import { fileURIFromPath, lastPathSegment, pathExtension } from '../shared/paths.js';

export const FOLDER_NAME_LIMIT = 24;

export function newAppFolderId(now, random = Math.random) {
  return 'app-folder-' + now + '-' + random().toString(36).slice(2, 8);
}

// Trimmed and cut to 24 code points; create, rename, organize and loading all
// go through here, so two names that compare equal were made equal the same way.
export function normalizeFolderName(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return cutCodePoints(text, FOLDER_NAME_LIMIT).trim();
}

export function folderNameKey(value) {
  return normalizeText(normalizeFolderName(value));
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
    path = path.trim();
    if (!path || seen.has(path)) continue;
    seen.add(path);
    out.push({ path, name: name.trim(), iconDataURI });
  }
  return out;
}

// items first, then paths only listed in itemPaths; items win for duplicates.
export function getFolderItems(folder) {
  if (!folder || typeof folder !== 'object') return [];
  const items = Array.isArray(folder.items) ? folder.items : [];
  const paths = Array.isArray(folder.itemPaths) ? folder.itemPaths : [];
  return normalizeFolderItemsData(items.concat(paths));
}

// ctx: { untitled: text for an empty name, newId: () => a fresh id }.
export function buildAppFolderRecord(id, name, items, ctx) {
  const normalizedItems = normalizeFolderItemsData(items);
  return {
    id: typeof id === 'string' && id ? id : ctx.newId(),
    name: normalizeFolderName(name) || ctx.untitled,
    items: normalizedItems,
    itemPaths: normalizedItems.map((item) => item.path)
  };
}

export function normalizeAppFoldersData(list, ctx) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((folder) => folder && typeof folder === 'object')
    .map((folder) => buildAppFolderRecord(folder.id, folder.name, getFolderItems(folder), ctx));
}

export function snapshotOfApp(app) {
  return {
    path: typeof app.path === 'string' ? app.path : '',
    name: typeof app.name === 'string' ? app.name : '',
    iconDataURI: typeof app.iconDataURI === 'string' ? app.iconDataURI : ''
  };
}

// An application item made from a folder's snapshot, for members the
// inventory does not list (yet).
export function applicationFromSnapshot(entry) {
  return {
    id: entry.path,
    name: entry.name || lastPathSegment(entry.path),
    path: entry.path,
    pathURI: fileURIFromPath(entry.path),
    source: 'snapshot',
    category: 'application',
    extension: pathExtension(entry.path),
    isDirectory: false,
    modifiedUnix: 0,
    iconDataURI: entry.iconDataURI || ''
  };
}

export function resolveFolderApplications(folder, appsByPath) {
  return getFolderItems(folder).map((entry) => appsByPath.get(entry.path) || applicationFromSnapshot(entry));
}

function withoutLastExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && dot < name.length - 1 ? name.slice(0, dot) : name;
}

// "A · B" from the first two names without their extensions.
export function buildAppFolderName(items, newNameText) {
  const names = (Array.isArray(items) ? items : [])
    .map((item) => withoutLastExtension(item && typeof item.name === 'string' ? item.name.trim() : '').trim())
    .filter((name) => name !== '');
  if (names.length === 0) return newNameText;
  const joined = names.length === 1 ? names[0] : names[0] + ' · ' + names[1];
  return normalizeFolderName(joined) || newNameText;
}

export function folderHoldsPath(folder, path) {
  return getFolderItems(folder).some((entry) => entry.path === path);
}

export function assignedPaths(folders) {
  const paths = new Set();
  for (const folder of folders) {
    for (const entry of getFolderItems(folder)) paths.add(entry.path);
  }
  return paths;
}
