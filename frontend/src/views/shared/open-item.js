// Opening an item or an application: only the host opens files, the page
// never follows a card's file:// link itself.

export function createItemOpener({ call, log = console }) {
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
      return false;
    });
  };
}
