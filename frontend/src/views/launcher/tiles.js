// The launcher's tiles: applications and folders with their 3 x 3 preview.
import { el } from '../../dom.js';
import { fallbackLabel } from '../shared/categories.js';
import { firstCodePoints } from '../shared/text.js';

function tooltip(item) {
  return (item.name || '') + '\n' + (item.path || '');
}

function iconImage(src) {
  return el('img', { src, alt: '', draggable: 'false', decoding: 'async' });
}

export function appTile(app) {
  const icon = el('span', { class: 'launcher-card__icon' },
    app.iconDataURI ? iconImage(app.iconDataURI)
      : el('span', { class: 'launcher-card__fallback' }, firstCodePoints(fallbackLabel(app), 1)));
  const main = el('button', {
    class: 'launcher-card__main', type: 'button', title: tooltip(app), 'aria-label': app.name || app.path,
    draggable: 'true'
  }, icon, el('span', { class: 'launcher-card__label' }, app.name));
  const card = el('div', { class: 'launcher-card' }, main);
  card.dataset.entryKey = 'app:' + app.path;
  main.dataset.path = app.path;
  return card;
}

export function folderPreview(apps) {
  const classes = ['launcher-card__icon', 'launcher-card__icon--folder'];
  if (apps.length === 0) classes.push('launcher-card__icon--folder-empty');
  if (apps.length === 1) classes.push('launcher-card__icon--folder-illustrated');
  const preview = el('span', { class: classes.join(' '), 'aria-hidden': 'true' });
  for (let i = 0; i < 9; i += 1) {
    const app = apps[i];
    if (!app) {
      preview.appendChild(el('span', { class: 'launcher-card__mini launcher-card__mini--empty' }));
      continue;
    }
    preview.appendChild(el('span', { class: 'launcher-card__mini' },
      app.iconDataURI ? iconImage(app.iconDataURI)
        : el('span', { class: 'launcher-card__mini-label' }, firstCodePoints(fallbackLabel(app), 1))));
  }
  return preview;
}

export function folderTile(folder, apps) {
  const main = el('div', {
    class: 'launcher-card__main launcher-card__main--folder', role: 'button', tabindex: '0',
    title: folder.name, 'aria-label': folder.name, draggable: 'true'
  }, folderPreview(apps), el('span', { class: 'launcher-card__label' }, folder.name));
  main.dataset.folderId = folder.id;
  const card = el('div', { class: 'launcher-card launcher-card--folder' }, main,
    el('span', { class: 'launcher-card__badge', 'aria-hidden': 'true' }, String(apps.length)));
  card.dataset.entryKey = 'folder:' + folder.id;
  return card;
}

export function dialogTile(app) {
  const icon = el('span', { class: 'app-folder-dialog__app-icon' },
    app.iconDataURI ? iconImage(app.iconDataURI) : fallbackLabel(app));
  const main = el('button', {
    class: 'app-folder-dialog__app-main', type: 'button', 'aria-label': app.name || app.path, draggable: 'true'
  }, icon, el('span', { class: 'app-folder-dialog__app-name' }, app.name));
  main.dataset.path = app.path;
  const tile = el('div', { class: 'app-folder-dialog__app', title: tooltip(app) }, main);
  tile.dataset.path = app.path;
  return tile;
}

// Everything the launcher's tiles show of their entries, in order: equal
// lists draw equal tiles.
export function tileTokens(entries) {
  const tokens = [];
  for (const entry of entries) {
    if (entry.kind === 'folder') {
      tokens.push('folder', entry.folder.id, entry.folder.name, entry.apps.length);
      for (const app of entry.apps.slice(0, 9)) tokens.push(app.path, app.name, app.iconDataURI);
    } else {
      tokens.push('app', entry.app.path, entry.app.name, entry.app.iconDataURI);
    }
  }
  return tokens;
}

export function sameTokens(a, b) {
  return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((token, i) => token === b[i]);
}

export const DROP_STATE_CLASSES = [
  'launcher-card__main--reorder-before', 'launcher-card__main--reorder-after', 'launcher-card__main--drop-target'
];

export function clearDropStates(root = document) {
  for (const name of DROP_STATE_CLASSES) {
    root.querySelectorAll('.' + name).forEach((node) => node.classList.remove(name));
  }
}
