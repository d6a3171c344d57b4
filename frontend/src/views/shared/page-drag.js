// The page's one drag session and activation guard, shared by item cards and
// launcher tiles, with the window-level reset that keeps a drag from sticking.
import { callHost } from '../../host.js';
import { createDragSession } from './drag-session.js';
import { createActivationGuard } from './activation.js';
import { attachDragReset } from '../items/drag-out.js';

export const activationGuard = createActivationGuard(() => Date.now());

export const dragSession = createDragSession({
  setDraggingOut: (value) => callHost('SetDraggingOut', value)
});

export function shouldSuppressActivate() {
  return activationGuard.shouldSuppressActivate();
}

let attached = false;
export function attachPageDragReset(win = window) {
  if (attached) return;
  attached = true;
  attachDragReset(win, dragSession);
}
