// Deleting an item after the user confirmed it. The host moves it to the
// trash; only once that succeeded does the item leave the application
// folders, so a refused delete (no permission, a system launcher, a mount
// without a trash) keeps the user's folder placement.
import { errorText } from '../../host.js';

// deps: { t, confirm(title, message, options) -> Promise<boolean>,
//         alert(title, message) -> Promise, has(method), call(method, ...args),
//         removeFromFolders(path), log }
// Resolves with what happened: ignored, cancelled, unavailable, failed, deleted.
export async function deleteDesktopItemWithConfirm(item, deps) {
  const { t, log = console } = deps;
  const path = item && typeof item.path === 'string' ? item.path : '';
  if (!path) return 'ignored';
  const label = item.name ? String(item.name) : path;
  const confirmed = await deps.confirm(t('dialog.deleteItem.title'), t('dialog.deleteItem.body', { label }), {
    confirmLabel: t('dialog.deleteItem.confirm'),
    danger: true
  });
  if (!confirmed) return 'cancelled';
  if (!deps.has('DeleteDesktopItem')) {
    log.error('DeleteDesktopItem binding is not available');
    return 'unavailable';
  }
  try {
    await deps.call('DeleteDesktopItem', path);
  } catch (err) {
    log.error('DeleteDesktopItem failed:', err);
    // Not awaited: the flow is over, the dialog queue shows it.
    Promise.resolve(deps.alert(t('dialog.deleteFailed.title'), errorText(err))).catch(() => {});
    return 'failed';
  }
  try {
    await deps.removeFromFolders(path);
  } catch (err) {
    log.error('Removing a deleted item from the app folders failed:', err);
  }
  return 'deleted';
}
