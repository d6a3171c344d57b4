// The launcher's entries (folders and standalone applications) and the order
// the user gave them by dragging.
import { compareByName, normalizeText } from '../shared/text.js';
import { deriveCategory } from '../shared/categories.js';
import { assignedPaths, resolveFolderApplications } from './folder-records.js';

export const STORAGE_LAUNCHER_ORDER = 'calventa.launcherOrder.v1';

export const folderKey = (id) => 'folder:' + id;
export const appKey = (path) => 'app:' + path;

export function parseLauncherOrder(raw, log = console) {
  if (!raw) return [];
  try {
    const parsed = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((key) => typeof key === 'string' && key !== '');
  } catch (err) {
    log.error('Reading launcher order failed:', err);
    return [];
  }
}

export function loadLauncherOrder(storage, log = console) {
  try {
    return parseLauncherOrder(storage.getItem(STORAGE_LAUNCHER_ORDER), log);
  } catch (err) {
    log.error('Reading launcher order failed:', err);
    return [];
  }
}

export function saveLauncherOrder(storage, order, log = console) {
  try {
    storage.setItem(STORAGE_LAUNCHER_ORDER, JSON.stringify(order));
    return true;
  } catch (err) {
    log.error('Saving launcher order failed:', err);
    return false;
  }
}

// The inventory's applications, sorted by name.
export function getApplicationItems(items) {
  return (Array.isArray(items) ? items : [])
    .filter((item) => item && typeof item === 'object' && typeof item.path === 'string' && item.path
      && deriveCategory(item) === 'application')
    .sort(compareByName);
}

// applications: live application items sorted by name.
// matches(item): the filter test of an application (only called with a filter).
export function buildLauncherEntries({ folders, applications, order, filter = '', matches }) {
  const appsByPath = new Map(applications.map((app) => [app.path, app]));
  const folderEntries = folders
    .map((folder) => ({ kind: 'folder', key: folderKey(folder.id), folder, apps: resolveFolderApplications(folder, appsByPath) }))
    .sort((a, b) => compareByName(a.folder, b.folder));
  const assigned = assignedPaths(folders);
  const appEntries = applications
    .filter((app) => !assigned.has(app.path))
    .map((app) => ({ kind: 'app', key: appKey(app.path), app }));
  const byKey = new Map();
  for (const entry of folderEntries.concat(appEntries)) if (!byKey.has(entry.key)) byKey.set(entry.key, entry);
  const ordered = [];
  const used = new Set();
  for (const key of Array.isArray(order) ? order : []) {
    if (typeof key !== 'string' || used.has(key) || !byKey.has(key)) continue;
    used.add(key);
    ordered.push(byKey.get(key));
  }
  for (const entry of byKey.values()) {
    if (!used.has(entry.key)) {
      used.add(entry.key);
      ordered.push(entry);
    }
  }
  const f = normalizeText(filter);
  if (!f) return ordered;
  return ordered.filter((entry) => (entry.kind === 'folder'
    ? normalizeText(entry.folder.name).includes(f) || entry.apps.some((app) => matches(app))
    : matches(entry.app)));
}

// The complete new order, or null when nothing changes or the move is refused.
export function reorderKeys(keys, draggedKey, targetKey, mode) {
  if (!draggedKey || !targetKey || draggedKey === targetKey) return null;
  const rest = keys.filter((key) => key !== draggedKey);
  const at = rest.indexOf(targetKey);
  if (at < 0) rest.push(draggedKey);
  else rest.splice(mode === 'after' ? at + 1 : at, 0, draggedKey);
  const same = rest.length === keys.length && rest.every((key, i) => key === keys[i]);
  return same ? null : rest;
}

// Keys put at the front, each once, then the rest of the saved order.
export function orderWithFront(order, frontKeys) {
  const front = [];
  for (const key of frontKeys) if (!front.includes(key)) front.push(key);
  return front.concat((Array.isArray(order) ? order : []).filter((key) => !front.includes(key)));
}
