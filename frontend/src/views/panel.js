// The window's three views and the panel frame's side. The panel's columns
// (views/sidebar, views/launcher, views/items) fill regions of index.html.
import { byId } from '../dom.js';

const VIEW_MODES = ['orb', 'panel', 'settings'];
// The few elements whose look follows the view carry it themselves: styles
// keyed on a class of the page's root make every change of view restyle the
// whole panel (tens of milliseconds with thousands of items).
const VIEW_FOLLOWERS = ['orbButton', 'panelModal'];
const leavePanelHandlers = [];

// Runs whenever a view other than the panel is set: overlays of the panel
// that must not outlive it close there.
export function onLeavePanel(fn) {
  leavePanelHandlers.push(fn);
}

export function setViewMode(mode) {
  if (mode !== 'panel') leavePanelHandlers.forEach((fn) => fn());
  byId('orbView').hidden = mode !== 'orb';
  hidePanelView(mode !== 'panel');
  byId('settingsView').hidden = mode !== 'settings';
  const panel = byId('panel');
  for (const name of VIEW_MODES) {
    panel.classList.toggle('panel--' + name, mode === name);
  }
  for (const id of VIEW_FOLLOWERS) {
    const el = byId(id);
    if (el) el.dataset.view = mode;
  }
}

// The hidden panel is only transparent (see panel.css): it leaves the
// accessibility tree by attribute, and focus inside it is let go.
function hidePanelView(hide) {
  const view = byId('panelView');
  view.hidden = hide;
  if (hide) {
    view.setAttribute('aria-hidden', 'true');
    if (view.contains(document.activeElement)) document.activeElement.blur();
  } else {
    view.removeAttribute('aria-hidden');
  }
}

// Once the page has its language the hidden panel is laid out (panel.css).
export function wakeHiddenPanel() {
  byId('panelView').removeAttribute('data-dormant');
}

// A panel painted for the first time decodes its icons and photos and draws
// its glyphs then. Drawn once while hidden, nearly transparent, the first
// expansion finds them ready as later ones do. Two frames, then nothing runs.
export function warmHiddenPanel() {
  // A hidden window draws no frames: the panel is drawn when it shows.
  if (document.hidden) {
    document.addEventListener('visibilitychange', warmHiddenPanel, { once: true });
    return;
  }
  const view = byId('panelView');
  if (!view.hidden || view.hasAttribute('data-dormant') || view.hasAttribute('data-warming')) return;
  view.setAttribute('data-warming', '');
  const done = () => view.removeAttribute('data-warming');
  window.requestAnimationFrame(() => window.requestAnimationFrame(done));
}

// Tab or a script cannot leave focus on a control of the hidden panel.
export function keepFocusOutOfHiddenPanel() {
  const view = byId('panelView');
  view.addEventListener('focusin', (event) => {
    if (view.hidden && typeof event.target.blur === 'function') event.target.blur();
  });
}

export function setPanelPlacement(placement) {
  const right = placement === 'right';
  const shell = byId('panelShell');
  shell.classList.toggle('panel-shell--right', right);
  shell.classList.toggle('panel-shell--left', !right);
  // The dialog layer lies outside the shell and follows the frame's side.
  byId('panel').dataset.panelPlacement = right ? 'right' : 'left';
  const modal = byId('panelModal');
  if (modal) modal.dataset.panelPlacement = right ? 'right' : 'left';
}

export function isOrbMode() {
  return byId('panel').classList.contains('panel--orb');
}
