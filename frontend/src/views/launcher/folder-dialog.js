// The open folder's dialog over the panel canvas. It is patched in place on
// every state (title, tiles), so its entrance animation plays once and its
// scroll position stays; only opening another folder builds a new one.
import { el } from '../../dom.js';
import { t } from '../../i18n/index.js';
import { overlayRoot } from '../../context-menu.js';
import { dialogTile } from './tiles.js';

const CLOSE_DELAY_MS = 240;
const CLOSING = 'app-folder-dialog-backdrop--closing';
// A dialog whose tile is being dragged stays in the document, hidden, until
// the drag ends: its tile must still receive the dragend.
const HELD = 'app-folder-dialog-backdrop--held-for-drag';

function allDialogs() {
  return Array.from(document.querySelectorAll('.app-folder-dialog-backdrop'));
}

export function liveDialog() {
  return allDialogs().find((node) => !node.classList.contains(CLOSING) && !node.classList.contains(HELD)) || null;
}

function removeDialog(node, holdsDrag) {
  if (holdsDrag(node)) {
    node.classList.add(HELD);
    node.hidden = true;
  } else {
    node.remove();
  }
}

// Immediate close; a dialog that holds the dragged tile is only hidden.
export function closeAppFolderDialog(holdsDrag = () => false) {
  for (const node of allDialogs()) removeDialog(node, holdsDrag);
}

export function removeHeldDialogs() {
  document.querySelectorAll('.' + HELD).forEach((node) => node.remove());
}

export function requestCloseAppFolderDialog() {
  const node = liveDialog();
  if (!node) return;
  node.classList.add(CLOSING);
  setTimeout(() => {
    if (node.isConnected) node.remove();
  }, CLOSE_DELAY_MS);
}

function signature(apps) {
  return apps.map((app) => [app.path, app.name, app.iconDataURI].join('\u0000')).join('\u0001');
}

function fillBody(body, apps, wireTile) {
  const scroll = body.querySelector('.app-folder-dialog__grid-scroll');
  if (apps.length === 0) {
    if (!body.querySelector('.app-folder-dialog__empty')) {
      body.replaceChildren(el('p', { class: 'app-folder-dialog__empty' }, t('folder.empty')));
    } else {
      body.querySelector('.app-folder-dialog__empty').textContent = t('folder.empty');
    }
    body.dataset.signature = '';
    return;
  }
  const sig = signature(apps);
  if (scroll && body.dataset.signature === sig) return;
  const grid = el('div', { class: 'app-folder-dialog__grid' });
  for (const app of apps) {
    const tile = dialogTile(app);
    wireTile(tile, app);
    grid.appendChild(tile);
  }
  if (scroll) {
    const top = scroll.scrollTop;
    scroll.replaceChildren(grid);
    scroll.scrollTop = top;
  } else {
    body.replaceChildren(el('div', { class: 'app-folder-dialog__grid-scroll' }, grid));
  }
  body.dataset.signature = sig;
}

function build(folder, handlers) {
  const title = el('h3', { class: 'app-folder-dialog__title' }, folder.name);
  const titleButton = el('button', {
    class: 'app-folder-dialog__title-button', type: 'button', 'aria-label': t('folder.renameAria'),
    title: t('folder.renameAria')
  }, title);
  titleButton.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    handlers.rename(backdrop.dataset.folderId);
  });
  const body = el('div', { class: 'app-folder-dialog__body' });
  const dialog = el('section', {
    class: 'app-folder-dialog', role: 'dialog', 'aria-modal': 'true', 'aria-label': folder.name
  }, el('header', { class: 'app-folder-dialog__header' }, titleButton), body);
  const backdrop = el('div', { class: 'app-folder-dialog-backdrop' }, dialog);
  backdrop.dataset.folderId = folder.id;
  dialog.addEventListener('click', (event) => {
    event.stopPropagation();
    const target = event.target instanceof Element ? event.target : null;
    if (target && target.closest('.app-folder-dialog__app, .app-folder-dialog__empty, .app-folder-dialog__title-button')) return;
    handlers.close();
  });
  backdrop.addEventListener('click', (event) => {
    if (event.target === backdrop) handlers.close();
  });
  return backdrop;
}

// folder: the open record or null; apps: its resolved applications.
// handlers: { rename(id), close(), wireTile(tile, app), holdsDrag(node) }.
export function renderAppFolderDialog(folder, apps, handlers) {
  const root = overlayRoot();
  const current = liveDialog();
  if (!folder || !root) {
    if (current) removeDialog(current, handlers.holdsDrag);
    return null;
  }
  let backdrop = current;
  if (backdrop && backdrop.dataset.folderId !== folder.id) {
    removeDialog(backdrop, handlers.holdsDrag);
    backdrop = null;
  }
  if (!backdrop) {
    backdrop = build(folder, handlers);
    root.appendChild(backdrop);
  }
  const title = backdrop.querySelector('.app-folder-dialog__title');
  if (title.textContent !== folder.name) title.textContent = folder.name;
  const dialog = backdrop.querySelector('.app-folder-dialog');
  if (dialog.getAttribute('aria-label') !== folder.name) dialog.setAttribute('aria-label', folder.name);
  const button = backdrop.querySelector('.app-folder-dialog__title-button');
  if (button.getAttribute('aria-label') !== t('folder.renameAria')) {
    button.setAttribute('aria-label', t('folder.renameAria'));
    button.setAttribute('title', t('folder.renameAria'));
  }
  fillBody(backdrop.querySelector('.app-folder-dialog__body'), apps, handlers.wireTile);
  return backdrop;
}
