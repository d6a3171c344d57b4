// The item area (fifth column of the panel): category tabs, the desktop
// items, the search overlay and the scroll-to-top button. Owns #tabBar,
// #tabContent, #contentScroll, #itemFilter* and #scrollTopButton.
import { closeContextMenus } from '../../context-menu.js';

export function mount() {}

// Tabs and cards are built on this entry point.
export function update(items) {
  void items;
  closeContextMenus();
}
