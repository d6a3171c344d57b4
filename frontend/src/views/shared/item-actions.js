// Opening an item, its context menu and deleting it after confirmation.
// Shared by the item cards and the launcher's tiles.
import { callHost, hasBinding, errorText } from '../../host.js';
import { t } from '../../i18n/index.js';
import { panelAlert, panelConfirm } from '../../dialogs.js';
import { presentContextMenu } from './menu.js';

export function openDesktopItem(path) {
  return callHost('OpenDesktopItem', path).catch((err) => {
    console.error('OpenDesktopItem failed:', err);
  });
}

const deletedListeners = [];

// fn(path) runs after the host moved an item away, e.g. to drop it from the
// application folders.
export function onItemDeleted(fn) {
  deletedListeners.push(fn);
}

// The folders keep the item until the delete succeeded: a refused delete
// (no trash on that mount, no permission) loses nothing.
export async function deleteDesktopItemWithConfirm(item) {
  const path = item && typeof item.path === 'string' ? item.path : '';
  if (!path) return false;
  const label = item.name || path;
  const confirmed = await panelConfirm(t('dialog.deleteItem.title'), t('dialog.deleteItem.body', { label }), {
    confirmLabel: t('dialog.deleteItem.confirm'), danger: true
  });
  if (!confirmed) return false;
  if (!hasBinding('DeleteDesktopItem')) {
    console.error('DeleteDesktopItem binding is not available');
    return false;
  }
  try {
    await callHost('DeleteDesktopItem', path);
  } catch (err) {
    console.error('DeleteDesktopItem failed:', err);
    panelAlert(t('dialog.deleteFailed.title'), errorText(err));
    return false;
  }
  for (const fn of deletedListeners) {
    try {
      fn(path);
    } catch (err) {
      console.error('Forgetting a deleted item failed:', err);
    }
  }
  return true;
}

export function showDesktopItemContextMenu(item, x, y) {
  if (!item || !item.path) return null;
  return presentContextMenu([
    { label: t('common.delete'), danger: true, action: () => deleteDesktopItemWithConfirm(item) }
  ], x, y);
}
