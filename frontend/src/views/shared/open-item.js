// Opening an item or an application: only the host opens files, the page
// never follows a card's file:// link itself. A failed open is said in the
// page: the host logs it, but the user would otherwise see nothing happen.
import { errorText } from '../../host.js';
import { lastPathSegment } from './paths.js';

// The host's fixed words for a file type nothing handles (its own cause text
// is translated by the system, so only this prefix is stable).
const NO_APPLICATION = /no application can open this file/i;

// 'noApp' when nothing handles the file's type, else 'failed'. Pure.
export function openFailureKind(err) {
  return NO_APPLICATION.test(errorText(err)) ? 'noApp' : 'failed';
}

// onFailure(path, err) runs after the log line, when given.
export function createItemOpener({ call, log = console, onFailure = null }) {
  return function openDesktopItem(path) {
    if (typeof path !== 'string' || path === '') return Promise.resolve(false);
    let pending;
    try {
      pending = Promise.resolve(call('OpenDesktopItem', path));
    } catch (err) {
      pending = Promise.reject(err);
    }
    return pending.then(() => true, (err) => {
      log.error('OpenDesktopItem failed:', err);
      if (typeof onFailure === 'function') {
        try {
          onFailure(path, err);
        } catch (failure) {
          log.error('Reporting a failed open failed:', failure);
        }
      }
      return false;
    });
  };
}

// Asks the host to show an item in its folder; a refusal is said in a dialog.
// deps: { t, call(method, ...args), alert(title, message), log }
export async function showItemInFolder(path, deps) {
  const { log = console } = deps;
  if (typeof path !== 'string' || path === '') return false;
  try {
    await deps.call('ShowDesktopItemInFolder', path);
    return true;
  } catch (err) {
    log.error('ShowDesktopItemInFolder failed:', err);
    Promise.resolve(deps.alert(deps.t('dialog.showFailed.title'),
      deps.t('dialog.showFailed.body', { label: lastPathSegment(path) }))).catch(() => {});
    return false;
  }
}

// The dialog after a failed open: a sentence in the page's language (the
// host's text stays in the log) and the offer to show the file in its folder.
// deps: { t, confirm(title, message, options) -> Promise<boolean>, call, alert, log }
// Resolves with 'shown', 'dismissed' or 'failed'.
export async function explainOpenFailure(path, err, deps) {
  const { t } = deps;
  const label = lastPathSegment(path) || path;
  const kind = openFailureKind(err);
  const show = await deps.confirm(t('dialog.openFailed.title'), t(`dialog.openFailed.${kind}`, { label }), {
    confirmLabel: t('common.showInFolder'),
    cancelLabel: t('common.close')
  });
  if (!show) return 'dismissed';
  return (await showItemInFolder(path, deps)) ? 'shown' : 'failed';
}
