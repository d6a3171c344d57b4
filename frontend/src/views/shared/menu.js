// The panel's context menu: entries of label, danger flag and action, placed
// at the pointer in the canvas's own units and kept 12 units inside it.
import { el, byId } from '../../dom.js';
import { closeContextMenus } from '../../context-menu.js';
import { currentPanelScale } from '../../layout.js';

const MARGIN = 12;

// Pure: the menu's top-left corner kept inside the root.
export function clampMenuPosition(x, y, menuWidth, menuHeight, rootWidth, rootHeight) {
  const left = Math.min(Math.max(x, MARGIN), Math.max(MARGIN, rootWidth - menuWidth - MARGIN));
  const top = Math.min(Math.max(y, MARGIN), Math.max(MARGIN, rootHeight - menuHeight - MARGIN));
  return { left: Math.round(left), top: Math.round(top) };
}

export function overlayRoot() {
  return byId('panelCanvas') || byId('panelWrap');
}

export function presentContextMenu(entries, x, y) {
  const root = overlayRoot();
  if (!root || !Array.isArray(entries) || entries.length === 0) return null;
  closeContextMenus();
  const usable = entries.filter((entry) => entry && typeof entry.action === 'function');
  if (usable.length === 0) return null;
  const menu = el('div', { class: 'app-folder-context-menu', role: 'menu' });
  for (const entry of usable) {
    const button = el('button', {
      class: 'app-folder-context-menu__item' + (entry.danger ? ' app-folder-context-menu__item--danger' : ''),
      type: 'button',
      role: 'menuitem'
    }, entry.label);
    button.addEventListener('click', (event) => {
      event.preventDefault();
      event.stopPropagation();
      closeContextMenus();
      try {
        const result = entry.action();
        if (result && typeof result.catch === 'function') {
          result.catch((err) => console.error('Context menu action failed:', err));
        }
      } catch (err) {
        console.error('Context menu action failed:', err);
      }
    });
    menu.appendChild(button);
  }
  // The pointer's offset from the root, in the root's unscaled units.
  const scale = currentPanelScale();
  const rect = root.getBoundingClientRect();
  menu.style.left = Math.round((x - rect.left) / scale) + 'px';
  menu.style.top = Math.round((y - rect.top) / scale) + 'px';
  root.appendChild(menu);
  const place = clampMenuPosition((x - rect.left) / scale, (y - rect.top) / scale,
    menu.offsetWidth, menu.offsetHeight, root.offsetWidth, root.offsetHeight);
  menu.style.left = place.left + 'px';
  menu.style.top = place.top + 'px';
  return menu;
}

let attached = false;

// A press outside the menu closes it.
export function attachContextMenuClosing(win = window) {
  if (attached) return;
  attached = true;
  win.addEventListener('pointerdown', (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest('.app-folder-context-menu')) return;
    closeContextMenus();
  }, true);
}
