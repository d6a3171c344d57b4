// One drag at a time leaves the page. While it runs the host must not
// collapse the panel under it (SetDraggingOut), and whatever the drag
// remembered must not outlive it: a source removed mid-drag may never see
// its dragend, so the window-level drop/dragend and the next pointer press
// or move without a drag end the session too.

export function createDragSession({ setDraggingOut, log = console }) {
  let active = null;
  const tell = (value) => {
    let result;
    try {
      result = setDraggingOut(value);
    } catch (err) {
      log.error('SetDraggingOut failed:', err);
      return;
    }
    Promise.resolve(result).catch((err) => log.error('SetDraggingOut failed:', err));
  };

  function end() {
    const finished = active;
    if (!finished) return null;
    active = null;
    tell(false);
    for (const fn of finished.onEnd) {
      try {
        fn(finished);
      } catch (err) {
        log.error('Ending a drag failed:', err);
      }
    }
    return finished;
  }

  return {
    // kind names the source ("item", "launcher", "folder", "dialog");
    // data is what the drag carries for the page's own drop targets.
    begin(kind, data = {}) {
      if (active) end();
      active = { kind, data, onEnd: [] };
      tell(true);
      return active;
    },
    onEnd(fn) {
      if (active) active.onEnd.push(fn);
    },
    end,
    get active() {
      return active;
    },
    isActive() {
      return active !== null;
    }
  };
}

// The window-level safety net: a drag whose end never reaches its source
// (the source left the document) is ended by the window.
export function attachDragReset(win, session) {
  const endSoon = () => {
    if (!session.isActive()) return;
    // After the drop target's own handlers, which may still read the drag.
    win.setTimeout(() => session.end(), 0);
  };
  win.addEventListener('drop', endSoon, true);
  win.addEventListener('dragend', endSoon, true);
  // No press and no button-less move can happen while a drag runs.
  win.addEventListener('pointerdown', () => { if (session.isActive()) session.end(); }, true);
  win.addEventListener('pointermove', (event) => {
    if (session.isActive() && event.buttons === 0) session.end();
  }, true);
}
