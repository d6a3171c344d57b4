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
import {
  groupItems, groupRankedItems, tabCounts, tabBarModel, contentModel, resolveActiveTab, scrollButtonHidden,
  sameShownItems
} from './item-model.js';
import { attachCardBehaviour } from './cards.js';
import { renderTabBar, renderTabContent } from './tabs.js';
import { createItemDragOut, createRenderGate } from './drag-out.js';
import { createRenderTimer, createKeystrokeTimer } from './render-timing.js';
import { createIconsNote } from './icons-note.js';
import { createSearchOverlay } from './search-overlay.js';

let activeTab = 'folder';
let lastItems = [];
let elements = null;
// The page's condition, as main hands it in at mount.
let store = detachedStore;
let iconsNote = null;
// The search over the column (search-overlay.js).
let overlay = null;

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
  const f = currentFilter();
  // A menu opened on a search result outlives the covered column's rebuild
  // that follows the typing: the results it belongs to stay as they are.
  const searching = overlay !== null && overlay.isOpen();
  if (!searching || !overlay.resultsCurrent(items, f)) closeContextMenus();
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
  if (searching && !overlay.resultsCurrent(items, f)) overlay.renderResults(groups, filtering, items, f);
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
// The search overlay, made at mount

export function prepareSearchSoon() {
  if (overlay) overlay.prepareSoon();
}

export function isSearchShown() {
  return Boolean(overlay) && overlay.isOpen();
}

export function searchWithText(text, keyAt = 0) {
  if (overlay) overlay.searchWithText(text, keyAt);
}

export function closeSearch(options) {
  if (overlay) overlay.close(options);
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

  overlay = createSearchOverlay({
    elements,
    store,
    keystrokes,
    column: {
      items: () => lastItems,
      filter: currentFilter,
      groupsFor,
      render: () => renderItems(),
      filterChanged: () => hooks.filterChanged()
    }
  });
}
