// The window's three views and the panel frame's side. The panel's columns
// (views/sidebar, views/launcher, views/items) fill regions of index.html.
import { byId } from '../dom.js';

const VIEW_MODES = ['orb', 'panel', 'settings'];
const leavePanelHandlers = [];

// Runs whenever a view other than the panel is set: overlays of the panel
// that must not outlive it close there.
export function onLeavePanel(fn) {
  leavePanelHandlers.push(fn);
}

export function setViewMode(mode) {
  if (mode !== 'panel') leavePanelHandlers.forEach((fn) => fn());
  byId('orbView').hidden = mode !== 'orb';
  byId('panelView').hidden = mode !== 'panel';
  byId('settingsView').hidden = mode !== 'settings';
  const panel = byId('panel');
  for (const name of VIEW_MODES) {
    panel.classList.toggle('panel--' + name, mode === name);
  }
}

export function setPanelPlacement(placement) {
  const right = placement === 'right';
  const shell = byId('panelShell');
  shell.classList.toggle('panel-shell--right', right);
  shell.classList.toggle('panel-shell--left', !right);
  // The dialog layer lies outside the shell and follows the frame's side.
  byId('panel').dataset.panelPlacement = right ? 'right' : 'left';
}

export function isOrbMode() {
  return byId('panel').classList.contains('panel--orb');
}
