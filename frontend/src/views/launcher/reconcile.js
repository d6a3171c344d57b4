// Folders follow each new inventory: members whose shortcut moved are found
// again by their display name, vanished ones go, names and icons refresh.
// While the inventory is not ready nothing is dropped or relinked, so a slow
// first scan cannot empty the folders.
import { getFolderItems } from './folder-records.js';

function withoutLastExtension(text) {
  const cut = text.lastIndexOf('.');
  const slash = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut > slash && cut > 0 ? text.slice(0, cut) : text;
}

export function displayNameKey(name, path) {
  const base = (typeof name === 'string' && name.trim() ? name : String(path || '')).trim().toLowerCase();
  return withoutLastExtension(base).replace(/\s+/g, ' ').trim();
}

// folders: normalized records; apps: live application items.
// Returns { folders, changed }; the input is not modified.
export function reconcileFolders(folders, apps, desktopReady) {
  const byPath = new Map();
  const byName = new Map();
  for (const app of apps) {
    if (!app || typeof app.path !== 'string' || !app.path) continue;
    byPath.set(app.path, app);
    const key = displayNameKey(app.name, app.path);
    // Two candidates of one name: neither is taken.
    byName.set(key, byName.has(key) ? null : app);
  }
  const kept = new Set();
  let changed = false;
  const next = folders.map((folder) => {
    const items = [];
    for (const saved of getFolderItems(folder)) {
      let live = byPath.get(saved.path) || null;
      if (!live && desktopReady) {
        const candidate = byName.get(displayNameKey(saved.name, saved.path));
        if (candidate) {
          live = candidate;
          changed = true;
        }
      }
      if (!live && desktopReady) {
        changed = true;
        continue;
      }
      const path = live ? live.path : saved.path;
      if (desktopReady && kept.has(path)) {
        changed = true;
        continue;
      }
      kept.add(path);
      if (!live) {
        items.push(saved);
        continue;
      }
      const merged = {
        path,
        name: typeof live.name === 'string' && live.name ? live.name : saved.name,
        iconDataURI: typeof live.iconDataURI === 'string' && live.iconDataURI ? live.iconDataURI : saved.iconDataURI
      };
      if (merged.name !== saved.name || merged.iconDataURI !== saved.iconDataURI) changed = true;
      items.push(merged);
    }
    return { id: folder.id, name: folder.name, items, itemPaths: items.map((item) => item.path) };
  });
  return { folders: next, changed };
}
