// The page's one drag session and activation guard, shared by every drag
// source of the panel (item cards, launcher tiles, folder tiles, dialog
// tiles). A drag whose end never reaches its source (the source left the
// document) is ended by the window: a drop anywhere, a dragend seen in the
// capture phase, or the next press or buttonless move.
import { callHost } from '../../host.js';
import { createActivationGuard } from './activation.js';
import { createDragSession } from './drag-session.js';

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

export function attachDragSafety(win = window) {
  if (attached) return;
  attached = true;
  win.addEventListener('dragend', () => dragSession.end(), true);
  // A drop target reads the session while the drop is dispatched; the
  // session ends once that dispatch is over.
  win.addEventListener('drop', () => {
    if (dragSession.isActive()) setTimeout(() => dragSession.end(), 0);
  }, true);
  win.addEventListener('pointerdown', () => dragSession.end(), true);
  win.addEventListener('pointermove', (event) => {
    if (event.buttons === 0 && dragSession.isActive()) dragSession.end();
  }, true);
}
