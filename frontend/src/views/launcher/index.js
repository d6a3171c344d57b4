// The launcher column (third column of the panel): application tiles and
// folders. Owns #appSidebar, #appSidebarMeta, the organize and new-folder
// buttons, the folder dialog and the launcher order.
export {
  mount, update, render, closeOverlays, ensureAppFoldersLoaded, setPanelRenderer, renderPanel, model
} from './view.js';
