// The search over the item column: opened by its button or by typing, the
// results drawn at each key, the keys that move the highlighted result and
// open it, and the covered column following once typing pauses. The column's
// own parts are passed in.
import { t } from '../../i18n/index.js';
import { openDesktopItem } from '../shared/item-actions.js';
import { itemSearch } from '../search/index.js';
import { createResultSelection } from '../search/selection.js';
import { searchModel, sameShownItems } from './item-model.js';
import { renderSearchResults } from './tabs.js';
import { createTrailingTask } from './trailing-task.js';

// elements: the overlay's nodes and the column's scroller and search button.
// column: { items(), filter(), groupsFor(items, f), render(), filterChanged() }.
export function createSearchOverlay({ elements, store, column, keystrokes }) {
  const selection = createResultSelection(elements.results, elements.input);
  // What the results on screen were drawn from: drawn again only when that
  // changes, so a state that leaves them alone keeps the highlighted row.
  let resultsShown = null;
  // The key that typed the first character, when the search was opened by it.
  let openingKeyAt = 0;
  let preparing = false;

  function isOpen() {
    return !elements.overlay.hidden;
  }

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
    const f = column.filter();
    const items = column.items();
    renderResults(column.groupsFor(items, f), f !== '', items, f);
  }

  // The panel behind the overlay is filtered too, but covered: it follows the
  // query once typing pauses instead of at every key, so a key costs the
  // results the user reads and not a rebuilt column and launcher.
  const behindSearch = createTrailingTask(() => {
    elements.scroll.scrollTo({ top: 0 });
    column.render();
    column.filterChanged();
  });

  function updateClearButton() {
    elements.clear.hidden = elements.input.value === '';
  }

  function open() {
    elements.overlay.hidden = false;
    updateClearButton();
    renderSearch();
    window.requestAnimationFrame(() => {
      elements.input.focus();
      elements.input.select();
    });
  }

  // Every way of closing clears the search, so the panel never stays filtered.
  function close({ clear = true } = {}) {
    if (clear && elements.input.value !== '') {
      elements.input.value = '';
      elements.input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    elements.overlay.hidden = true;
    behindSearch.flush();
    updateClearButton();
    elements.toggle.focus({ preventScroll: true });
  }

  // The search's index (and the pinyin readings it needs) is built once the
  // shown panel has drawn its frame, not at the first key: a hotkey's user
  // types at once. Nothing is kept at rest that the orb does not need.
  function prepareSoon() {
    // A hidden window draws no frame to wait for: the first key builds it.
    if (preparing || document.hidden) return;
    preparing = true;
    window.requestAnimationFrame(() => window.requestAnimationFrame(() => window.setTimeout(() => {
      preparing = false;
      itemSearch.prepare(column.items(), t, store.locale);
    }, 0)));
  }

  // Typing with no field focused: the search opens with what was typed, and
  // the field has the focus at once so the next keys land in it.
  function searchWithText(text, keyAt = 0) {
    openingKeyAt = keyAt;
    const before = isOpen() ? elements.input.value : '';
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
    close();
    return true;
  }

  function onKey(event) {
    if (event.isComposing) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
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

  function onInput(event) {
    const startedAt = openingKeyAt || (event && event.isTrusted ? event.timeStamp : performance.now());
    openingKeyAt = 0;
    updateClearButton();
    if (isOpen()) {
      renderSearch();
      behindSearch.schedule();
      const found = itemSearch.search(column.items(), column.filter(), t, store.locale);
      keystrokes.typed(startedAt, found ? found.length : 0);
      return;
    }
    behindSearch.cancel();
    elements.scroll.scrollTo({ top: 0, behavior: 'smooth' });
    column.render();
    column.filterChanged();
  }

  elements.toggle.addEventListener('click', open);
  elements.input.addEventListener('input', onInput);
  // The record of recent opens arrives after the first key: rank again.
  itemSearch.onRankingChange(() => { if (isOpen()) renderSearch(); });
  elements.input.addEventListener('keydown', onKey);
  elements.backdrop.addEventListener('click', () => close());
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
    if (card) window.setTimeout(() => close(), 60);
  });

  return { isOpen, resultsCurrent, renderResults, close, prepareSoon, searchWithText };
}
