// The small context menu of item cards and launcher tiles. It lives in the
// panel canvas (the overlay root), which the page scales as a whole, so the
// pointer is converted into the canvas's own units before placing it.

export const MENU_MARGIN = 12;

function finiteOr(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

// Top-left corner of the menu in the root's own units, whole pixels, kept
// `margin` units inside the root on every side it fits.
// pointerX/Y and rootLeft/Top are viewport pixels; the sizes are unscaled.
export function placeMenu({
  pointerX, pointerY, rootLeft = 0, rootTop = 0, scale = 1,
  rootWidth, rootHeight, menuWidth, menuHeight, margin = MENU_MARGIN
}) {
  const s = finiteOr(scale, 0) > 0 ? scale : 1;
  const x = finiteOr((pointerX - rootLeft) / s, margin);
  const y = finiteOr((pointerY - rootTop) / s, margin);
  const maxLeft = Math.max(margin, finiteOr(rootWidth, 0) - finiteOr(menuWidth, 0) - margin);
  const maxTop = Math.max(margin, finiteOr(rootHeight, 0) - finiteOr(menuHeight, 0) - margin);
  return {
    left: Math.round(Math.min(Math.max(x, margin), maxLeft)),
    top: Math.round(Math.min(Math.max(y, margin), maxTop))
  };
}

// The item menu: open, show in folder (where the host can), and the danger
// entry that starts the delete flow, last. Items without a path have no menu.
export function desktopItemMenuEntries(item, { t, onOpen, onShowInFolder, onDelete }) {
  if (!item || typeof item.path !== 'string' || item.path === '') return [];
  const entries = [];
  if (typeof onOpen === 'function') entries.push({ label: t('common.open'), action: () => onOpen(item) });
  if (typeof onShowInFolder === 'function') {
    entries.push({ label: t('common.showInFolder'), action: () => onShowInFolder(item) });
  }
  entries.push({ label: t('common.delete'), danger: true, action: () => onDelete(item) });
  return entries;
}

// getRoot() -> the overlay root element or null; getScale() -> the panel scale.
export function createContextMenu({ doc = document, getRoot, getScale = () => 1, log = console }) {
  let openMenu = null;

  function close() {
    const menus = doc.querySelectorAll('.app-folder-context-menu');
    menus.forEach((menu) => menu.remove());
    openMenu = null;
    return menus.length > 0;
  }

  function runAction(action) {
    try {
      const result = action();
      if (result && typeof result.then === 'function') {
        result.then(null, (err) => log.error('Context menu action failed:', err));
      }
    } catch (err) {
      log.error('Context menu action failed:', err);
    }
  }

  function present(entries, x, y) {
    const root = getRoot();
    if (!root || !Array.isArray(entries) || entries.length === 0) return null;
    close();
    const usable = entries.filter((entry) => entry && typeof entry.action === 'function');
    if (usable.length === 0) return null;
    const menu = doc.createElement('div');
    menu.className = 'app-folder-context-menu';
    menu.setAttribute('role', 'menu');
    for (const entry of usable) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'menuitem');
      button.className = 'app-folder-context-menu__item' + (entry.danger ? ' app-folder-context-menu__item--danger' : '');
      button.textContent = entry.label == null ? '' : String(entry.label);
      button.addEventListener('click', (event) => {
        event.preventDefault();
        event.stopPropagation();
        close();
        runAction(entry.action);
      });
      menu.appendChild(button);
    }
    menu.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      event.stopPropagation();
    });
    menu.style.left = '0px';
    menu.style.top = '0px';
    root.appendChild(menu);
    const rect = root.getBoundingClientRect();
    const place = placeMenu({
      pointerX: x, pointerY: y, rootLeft: rect.left, rootTop: rect.top, scale: getScale(),
      rootWidth: root.offsetWidth, rootHeight: root.offsetHeight,
      menuWidth: menu.offsetWidth, menuHeight: menu.offsetHeight
    });
    menu.style.left = place.left + 'px';
    menu.style.top = place.top + 'px';
    openMenu = menu;
    // Keyboard users can act at once: Enter runs the first entry.
    menu.firstElementChild.focus({ preventScroll: true });
    return menu;
  }

  const isOpen = () => openMenu !== null && openMenu.isConnected;

  // A press anywhere outside the menu closes it.
  function handlePointerDown(event) {
    if (!isOpen()) return;
    if (event.target && openMenu.contains(event.target)) return;
    close();
  }

  // Escape closes the menu and does nothing else. Returns whether it did.
  function handleKeydown(event) {
    if (event.key !== 'Escape' || !isOpen()) return false;
    event.preventDefault();
    event.stopImmediatePropagation();
    close();
    return true;
  }

  // Registered before the page's other window listeners so that Escape with
  // a menu open reaches nothing else.
  function attach(win) {
    win.addEventListener('pointerdown', handlePointerDown, true);
    win.addEventListener('keydown', handleKeydown, true);
    win.addEventListener('resize', () => close());
  }

  return { present, close, isOpen, handlePointerDown, handleKeydown, attach };
}
