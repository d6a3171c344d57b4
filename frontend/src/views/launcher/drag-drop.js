// Drag-and-drop of the launcher: tiles as sources and targets, pulling an
// application out of a folder's dialog. Every source runs one page-wide drag
// session (the host keeps the panel open while it lasts); in-app drags offer
// no text/uri-list and only "move", so a file manager cannot move the user's
// real launcher file. What a drag remembers counts only while the drag
// carries the page's own type.
import {
  activation, dragSession, carriesType, LAUNCHER_PATH_TYPE, LAUNCHER_FOLDER_TYPE
} from '../shared/page-drag.js';
import { clearDropStates, DROP_STATE_CLASSES } from './tiles.js';
import { decideDrop } from './drop-zones.js';
import { folderKey, appKey } from './launcher-order.js';

// actions: { model, items(), render(), afterDialogDragStart(folderId), afterDialogDragEnd() }.
let actions = null;

export function setDragActions(value) {
  actions = value;
}

function readType(event, type) {
  try {
    return event.dataTransfer.getData(type) || '';
  } catch (err) {
    return '';
  }
}

// What is dragged, from the drag data or, for the page's own drags whose
// data cannot be read during a drag-over, from the session.
export function draggedOf(event) {
  const session = dragSession.active;
  const data = session ? session.data : {};
  if (carriesType(event, LAUNCHER_FOLDER_TYPE)) {
    const folderId = readType(event, LAUNCHER_FOLDER_TYPE) || data.folderId || '';
    if (folderId) return { folderId };
  }
  if (carriesType(event, LAUNCHER_PATH_TYPE)) {
    const path = readType(event, LAUNCHER_PATH_TYPE) || data.path || '';
    if (path) return { path };
  }
  return null;
}

function setDragData(event, entries) {
  const transfer = event.dataTransfer;
  if (!transfer) return;
  transfer.effectAllowed = 'move';
  for (const [type, value] of entries) transfer.setData(type, value);
}

function endClasses(element, className) {
  element.classList.remove(className);
  clearDropStates();
}

// The tile of this entry in the grid right now: renders may have replaced
// the one the drag started on.
function currentTile(key) {
  return Array.from(document.querySelectorAll('.launcher-card'))
    .find((card) => card.dataset.entryKey === key && !card.hidden) || null;
}

function beginTileDrag(main, kind, data, suppressMs) {
  activation.suppressFor(suppressMs);
  dragSession.begin(kind, Object.assign({ source: main }, data));
  main.classList.add('launcher-card__main--dragging');
  dragSession.onEnd(() => {
    activation.suppressFor(250);
    endClasses(main, 'launcher-card__main--dragging');
    const card = currentTile(data.key);
    if (card) card.querySelector('.launcher-card__main').classList.remove('launcher-card__main--dragging');
    // A render during the drag kept the source's tile, hidden, for its dragend.
    document.querySelectorAll('.launcher-card[data-held-for-drag]').forEach((node) => node.remove());
  });
}

export function wireAppTileDrag(main, app) {
  main.addEventListener('dragstart', (event) => {
    beginTileDrag(main, 'launcher', { path: app.path, key: appKey(app.path) }, 250);
    setDragData(event, [[LAUNCHER_PATH_TYPE, app.path], ['text/plain', app.path]]);
  });
  main.addEventListener('dragend', () => dragSession.end());
  wireDropTarget(main, { kind: 'app', path: app.path });
}

export function wireFolderTileDrag(main, folder) {
  main.addEventListener('dragstart', (event) => {
    beginTileDrag(main, 'folder', { folderId: folder.id, key: folderKey(folder.id) }, 350);
    setDragData(event, [[LAUNCHER_FOLDER_TYPE, folder.id], ['text/plain', folder.name]]);
  });
  main.addEventListener('dragend', () => dragSession.end());
  wireDropTarget(main, { kind: 'folder', folderId: folder.id });
}

// A tile in a folder's dialog: dragging it out of the dialog and letting go
// anywhere but a tile takes it out of the folder.
export function wireDialogTileDrag(main, app, folderId) {
  main.addEventListener('dragstart', (event) => {
    activation.suppressFor(350);
    dragSession.begin('dialog', { source: main, path: app.path, pullOutFolderId: folderId, handled: false });
    main.classList.add('app-folder-dialog__app-main--dragging');
    setDragData(event, [[LAUNCHER_PATH_TYPE, app.path], ['text/plain', app.path]]);
    dragSession.onEnd((session) => {
      main.classList.remove('app-folder-dialog__app-main--dragging');
      clearDropStates();
      settleFolderDragOut(session.data);
      actions.afterDialogDragEnd();
    });
    // After the drag image was taken from the visible tile, the whole
    // launcher becomes the drop surface.
    setTimeout(() => {
      if (dragSession.active && dragSession.active.data.source === main) actions.afterDialogDragStart(folderId);
    }, 0);
  });
  main.addEventListener('dragend', () => dragSession.end());
}

export function settleFolderDragOut(data) {
  if (!data || !data.pullOutFolderId || data.handled) return;
  const folder = actions.model.findFolder(data.pullOutFolderId);
  if (!folder || !folder.itemPaths.includes(data.path)) return;
  actions.model.removeItemFromFolder(data.pullOutFolderId, data.path);
  actions.render();
}

function markHandled() {
  if (dragSession.active) dragSession.active.data.handled = true;
}

function tileTarget(target) {
  if (target.kind !== 'folder') return target;
  return Object.assign({}, target, { exists: Boolean(actions.model.findFolder(target.folderId)) });
}

function wireDropTarget(main, target) {
  const decide = (event, dragged) => {
    const rect = main.getBoundingClientRect();
    return decideDrop(dragged, tileTarget(target), rect.width, event.clientX - rect.left);
  };
  main.addEventListener('dragover', (event) => {
    const dragged = draggedOf(event);
    if (!dragged) return;
    const decision = decide(event, dragged);
    if (decision.action === 'self') {
      clearDropStates();
      return;
    }
    if (decision.action === 'none') return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    clearDropStates();
    main.classList.add(decision.action === 'reorder'
      ? 'launcher-card__main--reorder-' + decision.mode : 'launcher-card__main--drop-target');
  });
  main.addEventListener('dragleave', () => {
    for (const name of DROP_STATE_CLASSES) main.classList.remove(name);
  });
  main.addEventListener('drop', (event) => {
    const dragged = draggedOf(event);
    clearDropStates();
    if (!dragged) return;
    const decision = decide(event, dragged);
    if (decision.action === 'none' || decision.action === 'self') return;
    event.preventDefault();
    event.stopPropagation();
    markHandled();
    applyDrop(dragged, target, decision);
  });
}

function applyDrop(dragged, target, decision) {
  const { model } = actions;
  const items = actions.items();
  if (decision.action === 'reorder') {
    const draggedKey = dragged.folderId ? folderKey(dragged.folderId) : appKey(dragged.path);
    const targetKey = target.kind === 'folder' ? folderKey(target.folderId) : appKey(target.path);
    let changed = false;
    if (dragged.path && model.folders.some((folder) => folder.itemPaths.includes(dragged.path))) {
      model.removeItemFromAllFolders(dragged.path);
      model.persist();
      changed = true;
    }
    if (model.reorder(items, draggedKey, targetKey, decision.mode)) {
      model.openFolderId = null;
      changed = true;
    }
    if (changed) actions.render();
    return;
  }
  if (decision.action === 'moveIn') {
    if (model.moveItemToFolder(target.folderId, dragged.path, items).ok) actions.render();
    return;
  }
  if (model.createFolderFromLauncherDrop(dragged.path, target.path, items).ok) actions.render();
}

// The grid's empty space takes a pull-out, so letting go there is a drop.
export function wireGridDropSurface(grid) {
  grid.addEventListener('dragover', (event) => {
    const session = dragSession.active;
    if (!session || !session.data.pullOutFolderId || !carriesType(event, LAUNCHER_PATH_TYPE)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
  });
  grid.addEventListener('drop', (event) => {
    if (carriesType(event, LAUNCHER_PATH_TYPE)) event.preventDefault();
  });
}
