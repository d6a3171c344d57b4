// Opening an item, its context menu and deleting it after confirmation: the
// page's one wiring of them, used by the item cards and the launcher's tiles.
import { callHost, hasBinding } from '../../host.js';
import { t } from '../../i18n/index.js';
import { panelAlert, panelConfirm } from '../../dialogs.js';
import { presentContextMenu } from '../../context-menu.js';
import { createItemOpener, explainOpenFailure, showItemInFolder } from './open-item.js';
import { deleteDesktopItemWithConfirm as deleteFlow } from './delete-item.js';
import { desktopItemMenuEntries } from './context-menu.js';
import { itemSearch } from '../search/index.js';

const dialogDeps = () => ({ t, confirm: panelConfirm, alert: panelAlert, call: callHost });

const openItem = createItemOpener({
  call: callHost,
  onFailure: (path, err) => {
    explainOpenFailure(path, err, dialogDeps()).catch((failure) => console.error('Open failure dialog failed:', failure));
  }
});

// Every open counts for the search's ranking, whichever way it came.
export function openDesktopItem(path) {
  itemSearch.opened({ path });
  return openItem(path);
}

function showInFolder(item) {
  return showItemInFolder(item && item.path, dialogDeps());
}

const deletedListeners = [];

// fn(path) runs after the host moved an item away, e.g. to drop it from the
// application folders.
export function onItemDeleted(fn) {
  deletedListeners.push(fn);
}

function forgetDeleted(path) {
  for (const fn of deletedListeners) {
    try {
      fn(path);
    } catch (err) {
      console.error('Forgetting a deleted item failed:', err);
    }
  }
}

// The folders keep the item until the delete succeeded: a refused delete
// (no trash on that mount, no permission) loses nothing.
export function deleteDesktopItemWithConfirm(item) {
  return deleteFlow(item, {
    t,
    confirm: panelConfirm,
    alert: panelAlert,
    has: hasBinding,
    call: callHost,
    removeFromFolders: forgetDeleted
  });
}

export function showDesktopItemContextMenu(item, x, y) {
  return presentContextMenu(desktopItemMenuEntries(item, {
    t,
    onOpen: (it) => openDesktopItem(it.path),
    onShowInFolder: hasBinding('ShowDesktopItemInFolder') ? showInFolder : null,
    onDelete: deleteDesktopItemWithConfirm
  }), x, y);
}
