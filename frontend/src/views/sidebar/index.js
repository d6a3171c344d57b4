// The information sidebar (first column of the panel): clock, weather and
// news. Owns .info-sidebar and its #sidebar* elements.
import { updateSidebarClock } from './clock.js';

const STORAGE_SIDEBAR_CATEGORY = 'calventa.sidebar.activeCategory.v1';
const CLOCK_INTERVAL_MS = 60000;

let activeSidebarNewsCategory = '';

function readStoredSidebarCategory() {
  try {
    return String(window.localStorage.getItem(STORAGE_SIDEBAR_CATEGORY) || '').trim();
  } catch (err) {
    return '';
  }
}

export function mount() {
  activeSidebarNewsCategory = readStoredSidebarCategory();
}

export function startClock() {
  updateSidebarClock();
  window.setInterval(updateSidebarClock, CLOCK_INTERVAL_MS);
}

// Texts that depend on the locale but not on a state.
export function onLocale() {
  updateSidebarClock();
}

// The weather and news widgets are built on this entry point.
export function update(state) {
  void state;
  void activeSidebarNewsCategory;
}
