// Start-up of the page: wires the modules together in the order the host
// relies on. Each view of the panel lives in views/<name>/index.js with
// mount() (once, at start) and update(...) (each state).
import { setPlatform, platform } from './i18n/index.js';
import * as i18n from './i18n/index.js';
import { applyStaticTranslations } from './i18n/apply.js';
import { hostPlatform, callHost, subscribeHost } from './host.js';
import { onState, updateState, createStateQueue, createPageStore } from './state.js';
import { initLocale, onLocale } from './locale.js';
import * as theme from './theme.js';
import { syncAdaptiveLayout } from './layout.js';
import { closeContextMenus, attachContextMenu } from './context-menu.js';
import { attachDialogHandlers } from './dialogs.js';
import { attachWindowDrag } from './window-drag.js';
import { setViewMode, setPanelPlacement, onLeavePanel, keepFocusOutOfHiddenPanel, wakeHiddenPanel, warmHiddenPanel } from './views/panel.js';
import { setOrbOffset } from './views/orb.js';
import { attachPanelKeys } from './views/panel-keys.js';
import * as settings from './views/settings/index.js';
import * as sidebar from './views/sidebar/index.js';
import * as launcher from './views/launcher/index.js';
import * as items from './views/items/index.js';

// The platform is known before the first text is drawn: the host's bridge
// carries it from document start.
setPlatform(hostPlatform());
applyStaticTranslations(document);

function desktopOf(state) {
  return state.desktop && typeof state.desktop === 'object' ? state.desktop : {};
}

function itemsOf(state) {
  const desktop = desktopOf(state);
  return Array.isArray(desktop.items) ? desktop.items : [];
}

// The order of the steps is the order a state is shown in.
onState('view', (state) => {
  setViewMode(state.viewMode || 'orb');
  setPanelPlacement(state.panelPlacement || 'left');
  setOrbOffset(state.orbLeft, state.orbTop);
  if (state.viewMode === 'panel') items.prepareSearchSoon();
}, { guarded: false });
onState('folders', (state) => launcher.update(itemsOf(state), Boolean(desktopOf(state).ready)));
onState('settings', (state) => settings.update(state));
onState('sidebar', (state) => sidebar.update(state));
onState('layout', (state) => syncAdaptiveLayout(state));
onState('iconsNote', (state) => items.updateIconsNote(state));
onState('items', (state) => {
  items.update(itemsOf(state));
  launcher.render(itemsOf(state));
});

// What every view reads of the page's condition.
const store = createPageStore({
  locale: () => i18n.activeLocale,
  platform,
  themeMode: () => theme.activeThemeMode,
  filter: items.currentFilter
});

onLeavePanel(launcher.closeOverlays);
// A panel opened again starts with no query, ready for typing.
onLeavePanel(() => { if (items.isSearchShown()) items.closeSearch(); });
// The launcher's tiles follow the search text too.
items.setItemViewHooks({ filterChanged: () => launcher.render(itemsOf(store.state || {})) });
onLocale(sidebar.onLocale);
onLocale(settings.onLocale);
onLocale(items.onLocale);

// Every state goes through one queue: it waits for the first folder load,
// keeps its arrival order, and is dropped when older than the one shown.
const pushState = createStateQueue(launcher.ensureAppFoldersLoaded, updateState,
  { readyFailed: 'Loading app folders failed:' });

async function refreshState() {
  let state;
  try {
    await launcher.ensureAppFoldersLoaded();
    state = await callHost('GetState');
  } catch (err) {
    console.error('GetState failed:', err);
    return;
  }
  await pushState(state);
}

function attachEventHandlers() {
  attachContextMenu(window);
  window.addEventListener('resize', () => {
    closeContextMenus();
    syncAdaptiveLayout(store.state);
  });
  attachDialogHandlers();
  attachWindowDrag();
  keepFocusOutOfHiddenPanel();
  theme.followSystemTheme();
  attachPanelKeys({ search: { shown: items.isSearchShown, typed: items.searchWithText } });
}

// The page global the host calls before it shrinks the window to the orb.
window.CalventaPrepareCollapse = function CalventaPrepareCollapse(left, top) {
  setViewMode('orb');
  setOrbOffset(left, top);
};

// The orb alone in a window of its size (the page's tests lay it out so).
window.CalventaPrepareCompactOrb = function CalventaPrepareCompactOrb() {
  setViewMode('orb');
  setOrbOffset(0, 0);
  syncAdaptiveLayout({ viewMode: 'orb', orbLeft: 0, orbTop: 0 });
};

attachEventHandlers();
subscribeHost('calventa:state', pushState);
sidebar.mount(store);
launcher.mount(store);
// A folder change renders the whole panel from the latest state.
launcher.setPanelRenderer(() => {
  const list = itemsOf(store.state || {});
  items.update(list);
  launcher.render(list);
});
items.mount(store);
theme.applyTheme('system');
settings.mount(store);
syncAdaptiveLayout(null);
sidebar.startClock();
initLocale()
  .catch((err) => { console.error('Locale detection failed:', err); })
  .then(() => {
    wakeHiddenPanel();
    return refreshState();
  })
  .then(warmHiddenPanel);
