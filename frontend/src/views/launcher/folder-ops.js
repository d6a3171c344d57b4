// Folder operations on a list of records. Each returns a new list and never
// changes its input, so a caller can persist first and commit after.
// ctx: { untitled, newName, newId }.
import {
  buildAppFolderRecord, buildAppFolderName, folderHoldsPath, folderNameKey, getFolderItems,
  normalizeFolderName, snapshotOfApp
} from './folder-records.js';

export function findFolder(folders, id) {
  return folders.find((folder) => folder.id === id) || null;
}

export function hasDuplicateName(folders, name, exceptId = null) {
  const key = folderNameKey(name);
  return folders.some((folder) => folder.id !== exceptId && folderNameKey(folder.name) === key);
}

function rebuilt(folder, items, ctx) {
  return buildAppFolderRecord(folder.id, folder.name, items, ctx);
}

// Result: { ok: true, folders, folder } or { ok: false, reason: 'empty' | 'duplicate' }.
export function createFolder(folders, rawName, ctx) {
  const name = normalizeFolderName(rawName);
  if (!name) return { ok: false, reason: 'empty' };
  if (hasDuplicateName(folders, name)) return { ok: false, reason: 'duplicate' };
  const folder = buildAppFolderRecord(ctx.newId(), name, [], ctx);
  return { ok: true, folders: folders.concat([folder]), folder };
}

// The answer is normalised exactly as a new name is, then compared.
export function renameFolder(folders, id, rawName, ctx) {
  const target = findFolder(folders, id);
  if (!target) return { ok: false, reason: 'missing' };
  const name = normalizeFolderName(rawName);
  if (!name) return { ok: false, reason: 'empty' };
  if (hasDuplicateName(folders, name, id)) return { ok: false, reason: 'duplicate' };
  return {
    ok: true,
    folders: folders.map((folder) => (folder.id === id ? buildAppFolderRecord(id, name, getFolderItems(folder), ctx) : folder))
  };
}

export function dissolveFolder(folders, id) {
  if (!findFolder(folders, id)) return { ok: false, reason: 'missing' };
  return { ok: true, folders: folders.filter((folder) => folder.id !== id) };
}

export function removeItemFromAllFolders(folders, path, excludeFolderId, ctx) {
  return folders.map((folder) => (folder.id === excludeFolderId || !folderHoldsPath(folder, path)
    ? folder : rebuilt(folder, getFolderItems(folder).filter((item) => item.path !== path), ctx)));
}

export function removeItemFromFolder(folders, id, path, ctx) {
  const target = findFolder(folders, id);
  if (!target || !folderHoldsPath(target, path)) return { ok: false, reason: 'missing' };
  return {
    ok: true,
    folders: folders.map((folder) => (folder.id === id
      ? rebuilt(folder, getFolderItems(folder).filter((item) => item.path !== path), ctx) : folder))
  };
}

// liveApp: the inventory's application of that path, or null (path only).
export function moveItemToFolder(folders, id, path, liveApp, ctx) {
  if (!findFolder(folders, id) || typeof path !== 'string' || !path.trim()) return { ok: false, reason: 'missing' };
  const cleaned = removeItemFromAllFolders(folders, path, id, ctx);
  return {
    ok: true,
    folders: cleaned.map((folder) => {
      if (folder.id !== id || folderHoldsPath(folder, path)) return folder;
      const entry = liveApp ? snapshotOfApp(liveApp) : { path, name: '', iconDataURI: '' };
      return rebuilt(folder, getFolderItems(folder).concat([entry]), ctx);
    })
  };
}

// A folder of two live applications: the target first, named "Source · Target".
export function createFolderFromTwo(folders, sourceApp, targetApp, ctx) {
  const source = sourceApp && sourceApp.path;
  const target = targetApp && targetApp.path;
  if (!source || !target || source === target) return { ok: false, reason: 'invalid' };
  let next = removeItemFromAllFolders(folders, source, null, ctx);
  next = removeItemFromAllFolders(next, target, null, ctx);
  const folder = buildAppFolderRecord(ctx.newId(), buildAppFolderName([sourceApp, targetApp], ctx.newName),
    [snapshotOfApp(targetApp), snapshotOfApp(sourceApp)], ctx);
  return { ok: true, folders: next.concat([folder]), folder };
}
