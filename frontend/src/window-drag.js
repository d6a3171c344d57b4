// Window drag: pressing and moving on a drag region (CSS --calventa-drag:
// drag) hands the move to the window manager through the host.
import { callHost, hasBinding } from './host.js';

const WINDOW_DRAG_PROPERTY = '--calventa-drag';
const WINDOW_DRAG_THRESHOLD_PX = 3;

let windowDragCandidate = null;

function isWindowDragRegion(target) {
  const element = target instanceof Element ? target : (target && target.parentElement);
  if (!element) return false;
  return getComputedStyle(element).getPropertyValue(WINDOW_DRAG_PROPERTY).trim() === 'drag';
}

function handleDragPointerDown(event) {
  windowDragCandidate = null;
  if (event.button !== 0 || !event.isPrimary) return;
  if (!isWindowDragRegion(event.target)) return;
  windowDragCandidate = { id: event.pointerId, x: event.clientX, y: event.clientY };
}

function handleDragPointerMove(event) {
  const candidate = windowDragCandidate;
  if (!candidate || event.pointerId !== candidate.id) return;
  if ((event.buttons & 1) === 0) {
    windowDragCandidate = null;
    return;
  }
  if (Math.hypot(event.clientX - candidate.x, event.clientY - candidate.y) < WINDOW_DRAG_THRESHOLD_PX) return;
  windowDragCandidate = null;
  if (!hasBinding('StartWindowDrag')) return;
  callHost('StartWindowDrag').catch((err) => {
    console.error('StartWindowDrag failed:', err);
  });
}

function clearDragCandidate() {
  windowDragCandidate = null;
}

export function attachWindowDrag() {
  document.addEventListener('pointerdown', handleDragPointerDown);
  document.addEventListener('pointermove', handleDragPointerMove);
  document.addEventListener('pointerup', clearDragCandidate);
  document.addEventListener('pointercancel', clearDragCandidate);
  window.addEventListener('blur', clearDragCandidate);
}
