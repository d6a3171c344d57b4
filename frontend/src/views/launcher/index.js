// The launcher column (third column of the panel): application cards and
// folders. Owns #appSidebar, #appSidebarMeta, the organize and new-folder
// buttons, the folder dialog and the launcher order.
import { closeContextMenus } from '../../context-menu.js';
import { appFolders } from './folders.js';

export { appFolders, ensureAppFoldersLoaded } from './folders.js';

const STORAGE_LAUNCHER_ORDER = 'calventa.launcherOrder.v1';

let openAppFolderId = null;
let launcherOrder = [];

function loadLauncherOrder() {
  try {
    const raw = window.localStorage.getItem(STORAGE_LAUNCHER_ORDER);
    if (!raw) return [];
    const parsed = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((key) => typeof key === 'string' && key !== '');
  } catch (err) {
    console.error('Reading launcher order failed:', err);
    return [];
  }
}

function closeAppFolderDialog() {
  document.querySelectorAll('.app-folder-dialog-backdrop').forEach((element) => element.remove());
}

// A view change closes the launcher's overlays at once.
export function closeOverlays() {
  openAppFolderId = null;
  closeContextMenus();
  closeAppFolderDialog();
}

export function mount() {
  launcherOrder = loadLauncherOrder();
}

// Reconciling folders with the inventory is built on this entry point.
export function update(items, desktopReady) {
  void items;
  void desktopReady;
  void launcherOrder;
  if (openAppFolderId && !appFolders.some((folder) => folder.id === openAppFolderId)) {
    openAppFolderId = null;
  }
}
