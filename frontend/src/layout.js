// Scales the design-pixel canvases of the panel and the settings page to
// the window, and shrinks the orb to fill a compact orb window.
import { setOrbOffset, orbOffsetFromState } from './views/orb.js';

const rootElement = document.documentElement;

export const BASE_ORB_SIZE = 76;
const ORB_BLEED = 44;
const PANEL_GAP = 14;
const PANEL_DESIGN_WIDTH = 1584;
const PANEL_DESIGN_HEIGHT = 920;
const PANEL_SHELL_DESIGN_WIDTH = PANEL_DESIGN_WIDTH + PANEL_GAP + BASE_ORB_SIZE + ORB_BLEED;
const PANEL_SHELL_DESIGN_HEIGHT = PANEL_DESIGN_HEIGHT;
const COMPACT_ORB_LIMIT = BASE_ORB_SIZE * 1.5;
const SETTINGS_DESIGN_WIDTH = 860;
const SETTINGS_DESIGN_HEIGHT = 720;

function positiveScale(value) {
  return Number.isFinite(value) && value > 0 ? value : 1;
}

export function syncAdaptiveLayout(state) {
  const width = Math.max(window.innerWidth || 0, rootElement.clientWidth || 0, 1);
  const height = Math.max(window.innerHeight || 0, rootElement.clientHeight || 0, 1);
  const compact = Boolean(state) && state.viewMode === 'orb'
    && width <= COMPACT_ORB_LIMIT && height <= COMPACT_ORB_LIMIT;
  const panelScale = positiveScale(compact
    ? Math.min(width / BASE_ORB_SIZE, height / BASE_ORB_SIZE)
    : Math.min(width / PANEL_SHELL_DESIGN_WIDTH, height / PANEL_SHELL_DESIGN_HEIGHT));
  const settingsScale = positiveScale(Math.min(width / SETTINGS_DESIGN_WIDTH, height / SETTINGS_DESIGN_HEIGHT));
  const style = rootElement.style;
  style.setProperty('--orb-size', (BASE_ORB_SIZE * panelScale).toFixed(2) + 'px');
  style.setProperty('--panel-scale', panelScale.toFixed(4));
  style.setProperty('--panel-frame-width', (PANEL_DESIGN_WIDTH * panelScale).toFixed(2) + 'px');
  style.setProperty('--panel-frame-height', (PANEL_DESIGN_HEIGHT * panelScale).toFixed(2) + 'px');
  style.setProperty('--settings-scale', settingsScale.toFixed(4));
  style.setProperty('--settings-frame-width', width + 'px');
  style.setProperty('--settings-frame-height', height + 'px');
  if (compact) {
    setOrbOffset(0, 0);
  } else {
    orbOffsetFromState(state);
  }
}

// The scale the panel is drawn at, for views that convert pointer distances.
export function currentPanelScale() {
  return positiveScale(parseFloat(rootElement.style.getPropertyValue('--panel-scale')));
}
