// Sorting the applications that are in no folder into category folders.
import { FREEDESKTOP_CATEGORY_RULES, categoryRulesFor, ruleIndex } from './category-rules.js';
import {
  assignedPaths, buildAppFolderRecord, folderHoldsPath, folderNameKey, getFolderItems, snapshotOfApp
} from './folder-records.js';
import { folderKey, orderWithFront } from './launcher-order.js';

function slashed(path) {
  return String(path || '').replace(/\\/g, '/');
}

// Folders the inventory scans for applications, recognised by their last
// segments; what lies below them names the application, what lies above them
// names the user ("/home/sedgewick" holds "edge") and must not classify it.
const SCAN_ROOT_SEGMENTS = [
  ['applications'],
  ['start menu', 'programs'],
  ['quick launch', 'user pinned', 'taskbar'],
  ['quick launch', 'user pinned', 'startmenu'],
  ['quick launch'],
  ['desktop']
];

export function pathBelowScannedFolder(path, roots = []) {
  const full = slashed(path);
  for (const root of roots) {
    const r = slashed(root).replace(/\/+$/, '');
    if (r && full.length > r.length && full.toLowerCase().startsWith(r.toLowerCase() + '/')) {
      return full.slice(r.length + 1);
    }
  }
  const parts = full.split('/').filter((s) => s !== '');
  const lower = parts.map((s) => s.toLowerCase());
  let best = -1;
  for (const tail of SCAN_ROOT_SEGMENTS) {
    for (let end = lower.length - 1; end >= tail.length; end -= 1) {
      if (tail.every((segment, i) => lower[end - tail.length + i] === segment)) {
        best = Math.max(best, end);
        break;
      }
    }
  }
  if (best >= 0) return parts.slice(best).join('/');
  return parts.length > 0 ? parts[parts.length - 1] : '';
}

// The classifier text names the shortcut's own path and its target; the
// user's home and the scanned folders above the application are cut out.
const HOME_PREFIX = /(^|[\s"'=])(?:[a-z]:)?\/(?:home|users)\/[^/\s]+/gi;

export function classifierTextBelowRoots(text, path, roots = []) {
  let out = slashed(text);
  const full = slashed(path);
  if (full) out = out.split(full).join(pathBelowScannedFolder(path, roots));
  for (const root of roots) {
    const r = slashed(root).replace(/\/+$/, '');
    if (r) out = out.split(r).join('');
  }
  return out.replace(HOME_PREFIX, '$1~');
}

// Categories=Network;WebBrowser; as the inventory writes it into the text.
export function desktopEntryCategories(text) {
  const found = new Set();
  for (const token of String(text || '').split(/\s+/)) {
    if (!token.includes(';')) continue;
    for (const name of token.split(';')) if (name) found.add(name);
  }
  return found;
}

// app -> the rule's name key, or null. ctx: { platform, roots }.
export function classifyApplication(app, ctx = {}) {
  const path = typeof app.path === 'string' ? app.path : '';
  const classifier = typeof app.classifierText === 'string' ? app.classifierText : '';
  if (/\.desktop$/i.test(path)) {
    const categories = desktopEntryCategories(classifier);
    for (const [name, key] of FREEDESKTOP_CATEGORY_RULES) if (categories.has(name)) return key;
  }
  const parts = [
    typeof app.name === 'string' ? app.name : '',
    classifierTextBelowRoots(classifier, path, ctx.roots),
    pathBelowScannedFolder(path, ctx.roots)
  ];
  // Paths are matched with both separators: the rules name Windows folders
  // with backslashes.
  const text = parts.join(' ').toLowerCase();
  if (!text.trim()) return null;
  const backslashed = text.replace(/\//g, '\\');
  for (const rule of categoryRulesFor(ctx.platform)) {
    for (const keyword of rule.keywords) {
      const k = keyword.toLowerCase();
      if (text.includes(k) || backslashed.includes(k)) return rule.key;
    }
  }
  return null;
}

// apps: sorted by name. Returns { groups: [{ key, apps }], unmatched }.
export function planOrganize(apps, folders, classify) {
  const assigned = assignedPaths(folders);
  const groups = [];
  let unmatched = 0;
  for (const app of apps) {
    if (assigned.has(app.path)) continue;
    const key = classify(app);
    if (!key) {
      unmatched += 1;
      continue;
    }
    let group = groups.find((g) => g.key === key);
    if (!group) {
      group = { key, apps: [] };
      groups.push(group);
    }
    group.apps.push(app);
  }
  return { groups, unmatched };
}

// 浏览器（2）、开发工具（5） in Chinese; Browsers (2), Developer (5) otherwise.
export function summarizeGroups(groups, locale, t) {
  const zh = String(locale || '').toLowerCase().startsWith('zh');
  return groups
    .map((group) => (zh ? t(group.key) + '（' + group.apps.length + '）' : t(group.key) + ' (' + group.apps.length + ')'))
    .join(zh ? '、' : ', ');
}

// Works on copies: { folders, order, moved, created, groups } for the caller
// to persist and then commit. ctx: { t, untitled, newName, newId }.
export function applyOrganize(folders, order, groups, ctx) {
  const byName = new Map();
  for (const folder of folders) byName.set(folderNameKey(folder.name), folder.id);
  let next = folders.slice();
  let moved = 0;
  let created = 0;
  const touched = [];
  for (const group of groups) {
    const name = ctx.t(group.key);
    let id = byName.get(folderNameKey(name));
    if (!id) {
      const folder = buildAppFolderRecord(ctx.newId(), name, [], ctx);
      next.push(folder);
      id = folder.id;
      byName.set(folderNameKey(name), id);
      created += 1;
    }
    next = next.map((folder) => {
      if (folder.id !== id) return folder;
      const additions = group.apps.filter((app) => !folderHoldsPath(folder, app.path)).map(snapshotOfApp);
      moved += additions.length;
      return buildAppFolderRecord(folder.id, folder.name, getFolderItems(folder).concat(additions), ctx);
    });
    if (!touched.some((entry) => entry.id === id)) touched.push({ id, rule: ruleIndex(group.key) });
  }
  const touchedIds = new Set(touched.map((entry) => entry.id));
  next = next.filter((folder) => touchedIds.has(folder.id)).concat(next.filter((folder) => !touchedIds.has(folder.id)));
  const front = touched.slice().sort((a, b) => a.rule - b.rule).map((entry) => folderKey(entry.id));
  return { folders: next, order: orderWithFront(order, front), moved, created, groups: groups.length };
}
