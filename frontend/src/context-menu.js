// The one context menu of the panel (items and launcher cards share it),
// placed in the panel canvas (else the panel frame). Resizing, view changes
// and every item render close it.
import { byId } from './dom.js';
import { currentPanelScale } from './layout.js';
import { createContextMenu } from './views/shared/context-menu.js';

// Where the panel's overlays (menu, folder dialog) live.
export function overlayRoot() {
  return byId('panelCanvas') || byId('panelWrap');
}

const menu = createContextMenu({
  getRoot: overlayRoot,
  getScale: currentPanelScale
});

export function closeContextMenus() {
  return menu.close();
}

export function presentContextMenu(entries, x, y) {
  return menu.present(entries, x, y);
}

// Before the page's other window listeners: Escape with a menu open closes
// the menu and reaches nothing else.
export function attachContextMenu(win = window) {
  menu.attach(win);
}
