// The launcher column: header, tiles, the folder dialog, their menus and
// commands. The model lives in page-model.js; drags in drag-drop.js.
import { byId, el, setText } from '../../dom.js';
import { t } from '../../i18n/index.js';
import { panelAlert, panelConfirm, panelPrompt } from '../../dialogs.js';
import { closeContextMenus, presentContextMenu } from '../../context-menu.js';
import { detachedStore } from '../../state.js';
import { itemSearch } from '../search/index.js';
import { dragSession, shouldSuppressActivate, attachDragSafety } from '../shared/page-drag.js';
import { openDesktopItem, showDesktopItemContextMenu, onItemDeleted } from '../shared/item-actions.js';
import { model } from './page-model.js';
import { appTile, folderTile, tileTokens, sameTokens } from './tiles.js';
import {
  renderAppFolderDialog, closeAppFolderDialog, requestCloseAppFolderDialog, removeHeldDialogs, liveDialog
} from './folder-dialog.js';
import {
  wireAppTileDrag, wireFolderTileDrag, wireDialogTileDrag, wireGridDropSurface, setDragActions
} from './drag-drop.js';
import { organizeApplicationsByCategory } from './organize-flow.js';
import { getApplicationItems } from './launcher-order.js';
import { resolveFolderApplications } from './folder-records.js';

export { model };

// The page's condition, as main hands it in at mount.
let store = detachedStore;

function desktopOf(state) {
  return state && state.desktop && typeof state.desktop === 'object' ? state.desktop : {};
}

export function currentItems() {
  const items = desktopOf(store.state).items;
  return Array.isArray(items) ? items : [];
}

// The item column's search text: the launcher's tiles follow it too.
export function filterText() {
  return store.filter;
}

// The whole panel renders after a folder change; main hands in how.
let panelRenderer = null;

export function setPanelRenderer(fn) {
  panelRenderer = fn;
}

// A folder change redraws the tiles even when they look the same: drag
// marks and held tiles go with them.
let forceTiles = false;

export function renderPanel() {
  forceTiles = true;
  if (panelRenderer) panelRenderer();
  else render(currentItems());
}

function holdsDrag(node) {
  const session = dragSession.active;
  return Boolean(session && session.data.source && node.contains(session.data.source));
}

function onContextMenu(event, show) {
  event.preventDefault();
  event.stopPropagation();
  show(event.clientX, event.clientY);
}

function buildAppTile(app) {
  const card = appTile(app);
  const main = card.firstElementChild;
  main.addEventListener('click', (event) => {
    event.preventDefault();
    if (!shouldSuppressActivate()) openDesktopItem(app.path);
  });
  main.addEventListener('contextmenu', (event) => onContextMenu(event, (x, y) => showDesktopItemContextMenu(app, x, y)));
  wireAppTileDrag(main, app);
  return card;
}

function buildFolderTile(entry) {
  const card = folderTile(entry.folder, entry.apps);
  const main = card.firstElementChild;
  const id = entry.folder.id;
  main.addEventListener('click', (event) => {
    event.preventDefault();
    if (!shouldSuppressActivate()) openAppFolder(id);
  });
  main.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    openAppFolder(id);
  });
  main.addEventListener('contextmenu', (event) => onContextMenu(event, (x, y) => presentContextMenu([
    { label: t('folder.dialogDissolve'), danger: true, action: () => dissolveAppFolder(id) }
  ], x, y)));
  wireFolderTileDrag(main, entry.folder);
  return card;
}

function wireDialogTile(tile, app, folderId) {
  const main = tile.firstElementChild;
  main.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (!shouldSuppressActivate()) openDesktopItem(app.path);
  });
  main.addEventListener('contextmenu', (event) => onContextMenu(event, (x, y) => showDesktopItemContextMenu(app, x, y)));
  wireDialogTileDrag(main, app, folderId);
}

function renderDialog(items) {
  const folder = model.openFolderId ? model.findFolder(model.openFolderId) : null;
  if (model.openFolderId && !folder) model.openFolderId = null;
  const apps = folder
    ? resolveFolderApplications(folder, new Map(getApplicationItems(items).map((app) => [app.path, app]))) : [];
  renderAppFolderDialog(folder, apps, {
    rename: (id) => renameAppFolder(id),
    close: () => {
      model.openFolderId = null;
      requestCloseAppFolderDialog();
    },
    wireTile: (tile, app) => wireDialogTile(tile, app, folder.id),
    holdsDrag
  });
}

// The tiles on screen: what they show, and whether they were drawn outside a
// drag (a tile held for a drag, or drag marks, need the next render).
let drawn = null;
// The grid's own scroll offset, kept from its scroll events: reading it in
// the middle of a state would lay the whole panel out an extra time.
let gridScrollTop = 0;

export function render(items) {
  const grid = byId('appSidebar');
  if (!grid) return;
  const force = forceTiles;
  forceTiles = false;
  const f = filterText();
  const applications = getApplicationItems(items);
  // The tiles show what the item search finds, pinyin and initials included.
  const found = f ? new Set((itemSearch.search(items, f, t, store.locale) || []).map((item) => item.path)) : null;
  const entries = model.entries(items, f, (item) => !found || found.has(item.path));
  setText(byId('appSidebarMeta'), f
    ? t('sidebar.matchedEntries', { count: entries.length })
    : t('sidebar.appAndFolderCount', { apps: applications.length, folders: model.folders.length }));
  const session = dragSession.active;
  const tokens = tileTokens(entries);
  if (!force && !session && drawn && drawn.clean && sameTokens(drawn.tokens, tokens)) {
    renderDialog(items);
    return;
  }
  // The tile being dragged stays (hidden) until its drag ends.
  const source = session && session.data.source;
  const held = source && grid.contains(source) ? source.closest('.launcher-card') : null;
  if (held) {
    held.hidden = true;
    held.dataset.heldForDrag = '1';
  }
  const top = gridScrollTop;
  const fragment = document.createDocumentFragment();
  for (const entry of entries) {
    const card = entry.kind === 'folder' ? buildFolderTile(entry) : buildAppTile(entry.app);
    if (session && session.data.key === card.dataset.entryKey) {
      card.firstElementChild.classList.add('launcher-card__main--dragging');
    }
    fragment.appendChild(card);
  }
  // Nothing to show says why, rather than leaving the column blank.
  if (entries.length === 0 && !held) {
    fragment.appendChild(el('p', { class: 'launcher-empty' }, f ? t('search.empty') : t('sidebar.noApps')));
  }
  for (const child of Array.from(grid.children)) {
    if (!child.dataset.heldForDrag) child.remove();
  }
  grid.insertBefore(fragment, grid.firstChild);
  // The offset survives the swap when no layout came between; setting it
  // is only needed (and only lays out) when the grid was scrolled.
  if (top > 0) grid.scrollTop = top;
  drawn = { tokens, clean: !session };
  renderDialog(items);
}

export function openAppFolder(id) {
  closeContextMenus();
  model.openFolderId = id;
  renderPanel();
}

export async function createAppFolder() {
  const answer = await panelPrompt(t('dialog.createFolder.title'), t('dialog.createFolder.body'),
    t('dialog.createFolder.defaultName'), { placeholder: t('dialog.createFolder.placeholder') });
  if (answer == null) return;
  const result = model.createFolder(answer);
  if (!result.ok) {
    if (result.reason === 'duplicate') await panelAlert(t('dialog.duplicateName.title'), t('dialog.duplicateName.body'));
    return;
  }
  renderPanel();
}

export async function renameAppFolder(id) {
  const folder = model.findFolder(id);
  if (!folder) return;
  const answer = await panelPrompt(t('dialog.renameFolder.title'), t('dialog.renameFolder.body'), folder.name,
    { placeholder: t('dialog.createFolder.placeholder') });
  if (answer == null) return;
  const result = model.renameFolder(id, answer);
  if (!result.ok) {
    if (result.reason === 'duplicate') await panelAlert(t('dialog.duplicateName.title'), t('dialog.duplicateName.body'));
    return;
  }
  renderPanel();
}

export async function dissolveAppFolder(id) {
  const folder = model.findFolder(id);
  if (!folder) return;
  const confirmed = await panelConfirm(t('dialog.dissolveFolder.title'), t('dialog.dissolveFolder.body', { name: folder.name }),
    { confirmLabel: t('dialog.dissolveFolder.confirm') });
  if (!confirmed) return;
  if (model.dissolveFolder(id).ok) renderPanel();
}

export function organize() {
  const desktop = desktopOf(store.state);
  return organizeApplicationsByCategory({
    model,
    getItems: currentItems,
    t,
    locale: store.locale,
    platform: store.platform,
    roots: [desktop.userDesktopPath, desktop.publicDesktopPath].filter((p) => typeof p === 'string' && p),
    dialogs: { alert: panelAlert, confirm: panelConfirm },
    render: renderPanel,
    log: console
  });
}

// A view other than the panel closes the launcher's overlays at once.
export function closeOverlays() {
  model.openFolderId = null;
  closeContextMenus();
  closeAppFolderDialog(holdsDrag);
}

function handleEscape(event) {
  if (event.key !== 'Escape' || event.defaultPrevented) return;
  if (closeContextMenus()) {
    event.preventDefault();
    event.stopPropagation();
    return;
  }
  if (liveDialog()) {
    event.preventDefault();
    model.openFolderId = null;
    requestCloseAppFolderDialog();
  }
}

export function mount(pageStore = detachedStore) {
  store = pageStore;
  model.loadOrder();
  attachDragSafety();
  setDragActions({
    model,
    items: currentItems,
    render: renderPanel,
    afterDialogDragStart: (folderId) => {
      if (model.openFolderId === folderId) model.openFolderId = null;
      closeAppFolderDialog(holdsDrag);
    },
    afterDialogDragEnd: () => removeHeldDialogs()
  });
  const grid = byId('appSidebar');
  if (grid) {
    wireGridDropSurface(grid);
    grid.addEventListener('scroll', () => { gridScrollTop = grid.scrollTop; }, { passive: true });
  }
  const organizeButton = byId('organizeAppsButton');
  if (organizeButton) {
    organizeButton.addEventListener('click', (event) => {
      event.preventDefault();
      organize().catch((err) => console.error('Organizing applications failed:', err));
    });
  }
  const createButton = byId('createAppFolderButton');
  if (createButton) {
    createButton.addEventListener('click', (event) => {
      event.preventDefault();
      createAppFolder().catch((err) => console.error('Creating a folder failed:', err));
    });
  }
  window.addEventListener('keydown', handleEscape, true);
  onItemDeleted((path) => {
    model.removeItemFromAllFolders(path);
    model.persist();
    renderPanel();
  });
}

export function update(items, desktopReady) {
  model.sync(items, desktopReady);
}

export function ensureAppFoldersLoaded() {
  return model.ensureLoaded();
}
