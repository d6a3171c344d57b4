// Item cards: anchors to the item's file address that the page never follows
// (the host opens items). Behaviour is attached once per container, so a
// grid of thousands of cards costs no listeners of its own.
import { fallbackLabel } from '../shared/categories.js';
import { itemFileURI, itemTooltip } from './card-data.js';
import { splitNameForCut } from '../shared/text.js';

const cardItems = new WeakMap();

export function itemOfCard(card) {
  return cardItems.get(card) || null;
}

export function cardFromEvent(event) {
  const target = event.target;
  const card = target && typeof target.closest === 'function' ? target.closest('.desktop-item') : null;
  return card && cardItems.has(card) ? card : null;
}

function fallbackSpan(item) {
  const span = document.createElement('span');
  span.className = 'desktop-item__fallback';
  span.textContent = fallbackLabel(item);
  return span;
}

// role: "option" in the search's list box.
export function renderItemCard(item, role = '') {
  const card = document.createElement('a');
  card.className = 'desktop-item';
  if (role) {
    card.setAttribute('role', role);
    card.setAttribute('aria-selected', 'false');
    card.setAttribute('aria-label', typeof item.name === 'string' && item.name ? item.name : String(item.path || ''));
    // The search field keeps the focus; options are reached by arrows.
    card.tabIndex = -1;
  } else {
    card.tabIndex = 0;
  }
  const href = itemFileURI(item);
  if (href) card.href = href;
  card.draggable = true;
  card.title = itemTooltip(item);
  const icon = document.createElement('span');
  icon.className = 'desktop-item__icon';
  const src = typeof item.iconDataURI === 'string' ? item.iconDataURI : '';
  if (src) {
    const img = document.createElement('img');
    img.alt = '';
    img.draggable = false;
    img.src = src;
    icon.appendChild(img);
  } else {
    icon.appendChild(fallbackSpan(item));
  }
  const name = document.createElement('span');
  name.className = 'desktop-item__name';
  // Cut in the middle, not at the end: "Quarterly rep…nal.pdf" still tells
  // the PDF from the spreadsheet of the same name.
  const { stem, tail } = splitNameForCut(item.name);
  const stemEl = document.createElement('span');
  stemEl.className = 'desktop-item__stem';
  stemEl.textContent = stem;
  name.appendChild(stemEl);
  if (tail) {
    const tailEl = document.createElement('span');
    tailEl.className = 'desktop-item__tail';
    tailEl.textContent = tail;
    name.appendChild(tailEl);
  }
  card.append(icon, name);
  cardItems.set(card, item);
  return card;
}

// A grid shows its first CARD_BATCH cards at once and the next batch each
// time its last card comes near the visible part of scrollRoot, so a desktop
// of thousands of items costs the first render only what can be seen.
export const CARD_BATCH = 120;
const PRELOAD_MARGIN = '0px 0px 1200px 0px';
const gridObservers = new WeakMap();

function appendBatch(grid, items, from, role, batch = CARD_BATCH) {
  const end = Math.min(items.length, from + batch);
  const cards = document.createDocumentFragment();
  for (let i = from; i < end; i += 1) cards.appendChild(renderItemCard(items[i], role));
  grid.appendChild(cards);
  return end;
}

// Stops the growing of the grids a container held before it is rebuilt.
export function releaseGrids(container) {
  for (const observer of gridObservers.get(container) || []) observer.disconnect();
  gridObservers.delete(container);
}

// batch: cards per step; a search, redrawn at each keystroke, draws fewer.
export function renderItemGrid(items, className = 'item-grid',
  { container = null, scrollRoot = null, role = '', batch = CARD_BATCH } = {}) {
  const grid = document.createElement('div');
  grid.className = className;
  if (role) grid.setAttribute('role', 'presentation');
  let next = appendBatch(grid, items, 0, role, batch);
  if (next >= items.length) return grid;
  if (typeof IntersectionObserver !== 'function') {
    while (next < items.length) next = appendBatch(grid, items, next, role, batch);
    return grid;
  }
  const observer = new IntersectionObserver((entries) => {
    if (!entries.some((entry) => entry.isIntersecting)) return;
    observer.disconnect();
    next = appendBatch(grid, items, next, role, batch);
    if (next < items.length) observer.observe(grid.lastElementChild);
  }, { root: scrollRoot, rootMargin: PRELOAD_MARGIN });
  observer.observe(grid.lastElementChild);
  if (container) {
    if (!gridObservers.has(container)) gridObservers.set(container, []);
    gridObservers.get(container).push(observer);
  }
  return grid;
}

// actions: { open(item), menu(item, x, y), dragStart(event, item, card),
//            dragEnd(event), suppressed() }
export function attachCardBehaviour(container, actions) {
  container.addEventListener('click', (event) => {
    const card = cardFromEvent(event);
    if (!card) return;
    // Ctrl, Shift and plain clicks alike: never a navigation or a new window.
    event.preventDefault();
    if (actions.suppressed()) return;
    actions.open(itemOfCard(card));
  });
  // A middle click would open the link in a new window.
  container.addEventListener('auxclick', (event) => {
    if (cardFromEvent(event)) event.preventDefault();
  });
  container.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const card = cardFromEvent(event);
    if (!card || event.target !== card) return;
    event.preventDefault();
    actions.open(itemOfCard(card));
  });
  container.addEventListener('contextmenu', (event) => {
    const card = cardFromEvent(event);
    if (!card) return;
    event.preventDefault();
    event.stopPropagation();
    actions.menu(itemOfCard(card), event.clientX, event.clientY);
  });
  container.addEventListener('dragstart', (event) => {
    const card = cardFromEvent(event);
    if (card) actions.dragStart(event, itemOfCard(card), card);
  });
  container.addEventListener('dragend', (event) => {
    if (cardFromEvent(event)) actions.dragEnd(event);
  });
  // An icon that fails to load shows the fallback label instead.
  container.addEventListener('error', (event) => {
    const img = event.target;
    if (!img || img.tagName !== 'IMG' || !img.parentElement) return;
    const card = img.closest('.desktop-item');
    const item = card ? itemOfCard(card) : null;
    if (item) img.replaceWith(fallbackSpan(item));
  }, true);
}
