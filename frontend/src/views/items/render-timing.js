// One console line when the item column was rendered for a new inventory
// (while shown, or with a new number of items) or shown again: whether its cards were rebuilt or kept, how long the
// script took and when the next frame was drawn. The shell writes the page console to its output, where the
// integration tests and benchmarks read it.

export function createRenderTimer({
  log = console,
  now = () => performance.now(),
  isVisible = () => {
    const view = document.getElementById('panelView');
    return Boolean(view) && !view.hidden;
  },
  nextFrame = (fn) => window.requestAnimationFrame(() => window.setTimeout(fn, 0))
} = {}) {
  let lastCount = -1;
  let wasVisible = false;
  return {
    rendered(count, counts, container, scriptMs, { kept = false, inventoryChanged = false } = {}) {
      const visible = isVisible();
      const shown = visible && !wasVisible;
      wasVisible = visible;
      if (count === lastCount && !shown && !(inventoryChanged && visible)) return false;
      lastCount = count;
      const cards = container ? container.querySelectorAll('.desktop-item').length : 0;
      const started = now() - scriptMs;
      const where = visible ? 'panel' : 'hidden';
      const tabs = Object.entries(counts || {}).map(([key, n]) => key + '=' + n).join(' ');
      nextFrame(() => {
        log.info(`calventa items render: ${count} items, ${cards} cards, tabs ${tabs}, ${where}, ` +
          `${kept ? 'kept' : 'rebuilt'}, ` +
          `script ${scriptMs.toFixed(1)} ms, first frame ${(now() - started).toFixed(1)} ms`);
      });
      return true;
    }
  };
}

// One console line per keystroke in the search: from the key's event to the
// end of the script that ranked and drew the results, and to the next frame.
// The query itself is never written out.
export function createKeystrokeTimer({
  log = console,
  now = () => performance.now(),
  nextFrame = (fn) => window.requestAnimationFrame(() => window.setTimeout(fn, 0))
} = {}) {
  return {
    typed(startedAt, matches) {
      const scriptMs = now() - startedAt;
      nextFrame(() => {
        log.info(`calventa search keystroke: ${matches} matches, script ${scriptMs.toFixed(1)} ms, ` +
          `first frame ${(now() - startedAt).toFixed(1)} ms`);
      });
    }
  };
}
