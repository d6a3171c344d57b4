// The item column: category tabs with counts, the cards of the active tab or
// the per-tab sections while searching, the search overlay, the item menu,
// delete, drag-out and the scroll-to-top button.
import { byId } from '../../dom.js';
import { t } from '../../i18n/index.js';
import { detachedStore } from '../../state.js';
import { closeContextMenus } from '../../context-menu.js';
import { normalizeText } from '../shared/text.js';
import { openDesktopItem, showDesktopItemContextMenu } from '../shared/item-actions.js';
import { activation, dragSession, shouldSuppressActivate, attachDragSafety } from '../shared/page-drag.js';
import { itemSearch } from '../search/index.js';
import { createResultSelection } from '../search/selection.js';
import {
  groupItems, groupRankedItems, tabCounts, tabBarModel, contentModel, searchModel, resolveActiveTab, scrollButtonHidden,
  sameShownItems
} from './item-model.js';
import { attachCardBehaviour } from './cards.js';
import { renderTabBar, renderTabContent, renderSearchResults } from './tabs.js';
import { createItemDragOut, createRenderGate } from './drag-out.js';
import { createRenderTimer, createKeystrokeTimer } from './render-timing.js';
import { createIconsNote } from './icons-note.js';
import { createTrailingTask } from './trailing-task.js';

let activeTab = 'folder';
// The highlighted result: Enter opens it.
let selection = null;
let lastItems = [];
let elements = null;
// The page's condition, as main hands it in at mount.
let store = detachedStore;
let iconsNote = null;

function pageStorage() {
  try {
    return window.localStorage;
  } catch (err) {
    return null;
  }
}

// Each state: the one-time note about where hidden desktop icons went.
export function updateIconsNote(state) {
  if (iconsNote) iconsNote.update(state);
}

export function onLocale() {
  if (iconsNote) iconsNote.retranslate();
}

// The launcher filters its tiles with the same search text: it redraws
// when that text changes.
const hooks = {
  filterChanged: () => {}
};

export function setItemViewHooks(next) {
  Object.assign(hooks, next);
}

export function currentFilter() {
  return elements ? normalizeText(elements.input.value) : '';
}

const timer = createRenderTimer();
const keystrokes = createKeystrokeTimer();

// What the column on screen was built from. A state that changes none of it
// (a sidebar refresh, the orb expanding) keeps the cards as they are.
let shown = null;

function viewKey(items, f) {
  return { items, f, tab: activeTab, locale: store.locale, platform: store.platform };
}

function sameView(key) {
  return shown !== null && shown.f === key.f && shown.tab === key.tab && shown.locale === key.locale
    && shown.platform === key.platform;
}

// Without a filter the items in list order; with one, the matches ranked.
function groupsFor(items, f) {
  if (!f) return groupItems(items, '', t);
  return groupRankedItems(itemSearch.search(items, f, t, store.locale) || []);
}

function renderNow(items) {
  const started = performance.now();
  closeContextMenus();
  const f = currentFilter();
  const filtering = f !== '';
  activeTab = resolveActiveTab(activeTab);
  const key = viewKey(items, f);
  const sameItems = shown !== null && sameShownItems(shown.items, items);
  if (sameItems && sameView(key)) {
    // The cards keep the objects they were built with; equal in every shown
    // field, they open, drag and delete the same paths.
    shown.items = items;
    scheduleScrollButton();
    timer.rendered(items.length, shown.counts, elements.tabContent, performance.now() - started, { kept: true });
    return;
  }
  const groups = groupsFor(items, f);
  renderTabBar(elements.tabBar, tabBarModel(groups, activeTab, filtering), t);
  renderTabContent(elements.tabContent, contentModel(groups, activeTab, filtering), t, elements.scroll);
  if (isSearchOpen() && !resultsCurrent(items, f)) renderResults(groups, filtering, items, f);
  shown = Object.assign(key, { counts: tabCounts(groups) });
  scheduleScrollButton();
  timer.rendered(items.length, shown.counts, elements.tabContent, performance.now() - started,
    { kept: false, inventoryChanged: !sameItems });
}

// A drag in flight keeps its card: the render waits for the drag to end.
const gatedRender = createRenderGate(dragSession, (items) => renderNow(items));

export function renderItems(items = lastItems) {
  lastItems = Array.isArray(items) ? items : [];
  if (!elements) return;
  gatedRender(lastItems);
}

export function update(items) {
  renderItems(items);
}

// ---------------------------------------------------------------------------
// Search overlay

function isSearchOpen() {
  return !elements.overlay.hidden;
}

// What the results on screen were drawn from: drawn again only when that
// changes, so a state that leaves them alone keeps the highlighted row.
let resultsShown = null;

function resultsCurrent(items, f) {
  return resultsShown !== null && resultsShown.f === f && resultsShown.locale === store.locale
    && sameShownItems(resultsShown.items, items);
}

function renderResults(groups, filtering, items, f) {
  resultsShown = { items, f, locale: store.locale };
  const sections = searchModel(groups, filtering);
  const { results, hint } = elements;
  if (sections === null) {
    results.replaceChildren();
    results.hidden = true;
    hint.hidden = false;
    return;
  }
  hint.hidden = true;
  results.hidden = false;
  renderSearchResults(results, sections, t);
  selection.reset();
}

function renderSearch() {
  const f = currentFilter();
  renderResults(groupsFor(lastItems, f), f !== '', lastItems, f);
}

// The panel behind the overlay is filtered too, but covered: it follows the
// query once typing pauses instead of at every key, so a key costs the
// results the user reads and not a rebuilt column and launcher under a blur.
const behindSearch = createTrailingTask(() => {
  elements.scroll.scrollTo({ top: 0 });
  renderItems();
  hooks.filterChanged();
});

function updateClearButton() {
  elements.clear.hidden = elements.input.value === '';
}

function openSearch() {
  elements.overlay.hidden = false;
  updateClearButton();
  renderSearch();
  window.requestAnimationFrame(() => {
    elements.input.focus();
    elements.input.select();
  });
}

// The search's index (and the pinyin readings it needs) is built once the
// shown panel has drawn its frame, not at the first key: a hotkey's user types
// at once. Nothing is kept at rest that the orb does not need.
let preparing = false;

export function prepareSearchSoon() {
  // A hidden window draws no frame to wait for: the first key builds it.
  if (!elements || preparing || document.hidden) return;
  preparing = true;
  window.requestAnimationFrame(() => window.requestAnimationFrame(() => window.setTimeout(() => {
    preparing = false;
    itemSearch.prepare(lastItems, t, store.locale);
  }, 0)));
}

export function isSearchShown() {
  return Boolean(elements) && isSearchOpen();
}

// Typing with no field focused: the search opens with what was typed, and
// the field has the focus at once so the next keys land in it.
export function searchWithText(text, keyAt = 0) {
  if (!elements) return;
  openingKeyAt = keyAt;
  const before = isSearchOpen() ? elements.input.value : '';
  // Focus first, while the page has nothing else to lay out.
  elements.overlay.hidden = false;
  elements.input.focus({ preventScroll: true });
  elements.input.value = before + text;
  elements.input.setSelectionRange(elements.input.value.length, elements.input.value.length);
  elements.input.dispatchEvent(new Event('input', { bubbles: true }));
}

function openSelected() {
  const item = selection.selectedItem();
  if (!item) return false;
  openDesktopItem(item.path);
  closeSearch();
  return true;
}

function onSearchKey(event) {
  if (event.isComposing) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    closeSearch();
    return;
  }
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    selection.move(event.key === 'ArrowDown' ? 1 : -1);
    return;
  }
  if (event.key === 'Home' || event.key === 'End') {
    if (elements.input.value === '' || !event.ctrlKey) return;
    event.preventDefault();
    selection.move(event.key === 'Home' ? -Infinity : Infinity);
    return;
  }
  if (event.key === 'Enter') {
    event.preventDefault();
    openSelected();
  }
}

// Every way of closing clears the search, so the panel never stays filtered.
export function closeSearch({ clear = true } = {}) {
  if (!elements) return;
  if (clear && elements.input.value !== '') {
    elements.input.value = '';
    elements.input.dispatchEvent(new Event('input', { bubbles: true }));
  }
  elements.overlay.hidden = true;
  behindSearch.flush();
  updateClearButton();
  elements.toggle.focus({ preventScroll: true });
}

// The key that typed the first character, when the search was opened by it.
let openingKeyAt = 0;

function onSearchInput(event) {
  const startedAt = openingKeyAt || (event && event.isTrusted ? event.timeStamp : performance.now());
  openingKeyAt = 0;
  updateClearButton();
  if (isSearchOpen()) {
    renderSearch();
    behindSearch.schedule();
    const found = itemSearch.search(lastItems, currentFilter(), t, store.locale);
    keystrokes.typed(startedAt, found ? found.length : 0);
    return;
  }
  behindSearch.cancel();
  elements.scroll.scrollTo({ top: 0, behavior: 'smooth' });
  renderItems();
  hooks.filterChanged();
}

// ---------------------------------------------------------------------------
// Scroll button and tabs

function updateScrollButton() {
  elements.scrollTop.hidden = scrollButtonHidden(elements.scroll.scrollTop);
}

// After a render the offset is read in the next frame, when the layout that
// frame needs anyway is done: reading it at once would lay the panel out an
// extra time, in the middle of the state.
let scrollButtonFrame = 0;

function scheduleScrollButton() {
  if (scrollButtonFrame) return;
  scrollButtonFrame = window.requestAnimationFrame(() => {
    scrollButtonFrame = 0;
    updateScrollButton();
  });
}

function onTabClick(event) {
  const button = event.target && event.target.closest ? event.target.closest('.tab-button') : null;
  if (!button || !elements.tabBar.contains(button)) return;
  activeTab = resolveActiveTab(button.dataset.tab);
  if (currentFilter() !== '') {
    const section = document.getElementById('tab-section-' + activeTab);
    if (section) section.scrollIntoView({ behavior: 'smooth', block: 'start' });
    return;
  }
  elements.scroll.scrollTo({ top: 0, behavior: 'smooth' });
  renderItems();
  hooks.filterChanged();
}

// ---------------------------------------------------------------------------

export function mount(pageStore = detachedStore) {
  store = pageStore;
  elements = {
    root: byId('panel'),
    tabBar: byId('tabBar'),
    tabContent: byId('tabContent'),
    scroll: byId('contentScroll'),
    scrollTop: byId('scrollTopButton'),
    toggle: byId('itemFilterToggle'),
    overlay: byId('itemFilterOverlay'),
    backdrop: byId('itemFilterOverlayBackdrop'),
    input: byId('itemFilterInput'),
    clear: byId('itemFilterClear'),
    hint: byId('itemFilterHint'),
    results: byId('itemFilterResults')
  };
  iconsNote = createIconsNote({
    container: elements.scroll.parentNode, before: elements.scroll, storage: pageStorage(), t
  });
  const dragOut = createItemDragOut({ session: dragSession, guard: activation, root: elements.root });
  const actions = {
    open: (item) => { openDesktopItem(item && item.path); },
    menu: (item, x, y) => { showDesktopItemContextMenu(item, x, y); },
    dragStart: (event, item, card) => { dragOut.start(event, item, card); },
    dragEnd: () => { dragOut.end(); },
    suppressed: shouldSuppressActivate
  };
  attachCardBehaviour(elements.tabContent, actions);
  attachCardBehaviour(elements.results, actions);
  attachDragSafety(window);

  elements.tabBar.addEventListener('click', onTabClick);
  elements.scroll.addEventListener('scroll', updateScrollButton, { passive: true });
  elements.scrollTop.addEventListener('click', () => elements.scroll.scrollTo({ top: 0, behavior: 'smooth' }));

  elements.toggle.addEventListener('click', openSearch);
  elements.input.addEventListener('input', onSearchInput);
  // The record of recent opens arrives after the first key: rank again.
  itemSearch.onRankingChange(() => { if (isSearchOpen()) renderSearch(); });
  elements.input.addEventListener('keydown', onSearchKey);
  selection = createResultSelection(elements.results, elements.input);
  elements.backdrop.addEventListener('click', () => closeSearch());
  elements.clear.addEventListener('click', () => {
    if (elements.input.value !== '') {
      elements.input.value = '';
      elements.input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    elements.input.focus();
  });
  // The card's own click opens the item; the overlay then closes.
  elements.results.addEventListener('click', (event) => {
    const card = event.target && event.target.closest ? event.target.closest('.panel-search-section .desktop-item') : null;
    if (card) window.setTimeout(() => closeSearch(), 60);
  });
}
