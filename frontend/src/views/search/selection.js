// The highlighted option of the search results: arrows move it, Enter opens
// it. Focus stays in the search field; the option is named to screen readers
// through aria-activedescendant and kept in view.
import { itemOfCard } from '../items/cards.js';

const SELECTED_ID = 'itemFilterSelected';
const SELECTED_CLASS = 'desktop-item--selected';

// i moved by delta inside 0..count-1 (-Infinity and Infinity reach the ends).
export function movedIndex(i, delta, count) {
  if (count <= 0) return -1;
  return Math.min(count - 1, Math.max(0, (i < 0 ? 0 : i) + delta));
}

export function createResultSelection(results, input) {
  let index = -1;
  const options = () => results.querySelectorAll('[role="option"]');

  function mark(card, on) {
    card.classList.toggle(SELECTED_CLASS, on);
    card.setAttribute('aria-selected', on ? 'true' : 'false');
    if (on) card.id = SELECTED_ID;
    else if (card.id === SELECTED_ID) card.removeAttribute('id');
  }

  function select(i, reveal = true) {
    const list = options();
    const previous = results.querySelector('.' + SELECTED_CLASS);
    if (previous) mark(previous, false);
    index = i >= 0 && i < list.length ? i : -1;
    if (index < 0) {
      input.removeAttribute('aria-activedescendant');
      return;
    }
    const card = list[index];
    mark(card, true);
    input.setAttribute('aria-activedescendant', SELECTED_ID);
    // A new list starts at its top: only a move needs the layout to reveal.
    if (reveal) card.scrollIntoView({ block: 'nearest' });
  }

  return {
    // A new list: its first option, the best match, is selected.
    reset() {
      select(0, false);
    },
    move(delta) {
      select(movedIndex(index, delta, options().length));
    },
    selectedItem() {
      const card = index >= 0 ? options()[index] : null;
      return card ? itemOfCard(card) : null;
    }
  };
}
