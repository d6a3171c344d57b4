// The one context menu of the panel (items and launcher cards share it).
// Scrolling, resizing and view changes close it.

export function closeContextMenus() {
  const menus = document.querySelectorAll('.app-folder-context-menu');
  menus.forEach((menu) => menu.remove());
  return menus.length > 0;
}
