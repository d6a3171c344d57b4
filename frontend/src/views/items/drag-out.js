// Dragging item cards out of the window to other programs.
//
// A drag must never leave the page stuck: while it runs, renders wait (so the
// dragged card, which receives dragend, stays in the document), and the
// window-level drop/dragend, a later pointer press, or a pointer move with no
// button held all end it, telling the host SetDraggingOut(false).
import { dragOutData } from './card-data.js';

export const DRAG_SUPPRESS_MS = 250;

// session: the page's drag session (begin/end/onEnd/isActive, tells the host);
// guard: the page's activation guard; root: the element that gets panel--dragging.
export function createItemDragOut({ session, guard, root }) {
  function start(event, item, card) {
    if (!item || typeof item.path !== 'string' || item.path === '') {
      event.preventDefault();
      return false;
    }
    const transfer = event.dataTransfer;
    if (transfer) {
      transfer.effectAllowed = 'copy';
      for (const [type, value] of dragOutData(item)) {
        try {
          transfer.setData(type, value);
        } catch (err) {
          // A type the engine refuses is skipped; the others still go.
        }
      }
    }
    const active = session.begin('item', { path: item.path });
    guard.setDraggingOut(true);
    guard.suppressFor(DRAG_SUPPRESS_MS);
    if (root) root.classList.add('panel--dragging');
    if (card) card.classList.add('desktop-item--dragging');
    // WebKit refuses a drag that starts on a link to a local file from a page
    // of another origin ("Not allowed to drag local resource") before it looks
    // at the data set here: the card lays its link aside while dragged.
    const href = card && typeof card.getAttribute === 'function' ? card.getAttribute('href') : null;
    if (href !== null) card.removeAttribute('href');
    session.onEnd(() => {
      guard.setDraggingOut(false);
      guard.suppressFor(DRAG_SUPPRESS_MS);
      if (root) root.classList.remove('panel--dragging');
      if (card) card.classList.remove('desktop-item--dragging');
      if (href !== null) card.setAttribute('href', href);
    });
    return active;
  }

  function end() {
    session.end();
  }

  return { start, end };
}

// Renders asked for during a drag run once it ends, the last one only.
export function createRenderGate(session, render) {
  let pending = null;
  let waiting = false;
  return function gatedRender(items) {
    if (!session.isActive()) {
      pending = null;
      render(items);
      return true;
    }
    pending = { items };
    if (!waiting) {
      waiting = true;
      session.onEnd(() => {
        waiting = false;
        const next = pending;
        pending = null;
        if (next) render(next.items);
      });
    }
    return false;
  };
}
