// The orb: its place inside the window, and the two shapes the host asks for
// before it shrinks the window (collapse to the orb, compact orb window).
import { byId } from '../dom.js';

const rootElement = document.documentElement;

function isNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function setOrbOffset(left, top) {
  if (!isNumber(left) || !isNumber(top)) return;
  const x = Math.max(0, left) + 'px';
  const y = Math.max(0, top) + 'px';
  for (const element of [rootElement, byId('panelShell')]) {
    element.style.setProperty('--orb-left', x);
    element.style.setProperty('--orb-top', y);
  }
}

export function orbOffsetFromState(state) {
  if (state && isNumber(state.orbLeft) && isNumber(state.orbTop)) setOrbOffset(state.orbLeft, state.orbTop);
}
