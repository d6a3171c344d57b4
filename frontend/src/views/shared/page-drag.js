// The page's one drag session and activation guard, shared by every drag
// source of the panel (item cards, launcher tiles, folder tiles, dialog
// tiles), with the window-level reset that keeps a drag from sticking.
import { callHost } from '../../host.js';
import { createActivationGuard } from './activation.js';
import { createDragSession, attachDragReset } from './drag-session.js';

export const activation = createActivationGuard();
export const dragSession = createDragSession({ setDraggingOut: (value) => callHost('SetDraggingOut', value) });

export function shouldSuppressActivate() {
  return activation.shouldSuppressActivate();
}

// The page's own drag types; remembered drag values count only for drags
// that carry one of them (a file from a file manager is not our drag).
export const LAUNCHER_PATH_TYPE = 'application/x-calventa-launcher-path';
export const LAUNCHER_FOLDER_TYPE = 'application/x-calventa-launcher-folder';

export function carriesType(event, type) {
  const types = event.dataTransfer ? event.dataTransfer.types : null;
  return Boolean(types) && Array.from(types).includes(type);
}

let attached = false;

// Once for the page, whichever view mounts first.
export function attachDragSafety(win = window) {
  if (attached) return;
  attached = true;
  attachDragReset(win, dragSession);
}
