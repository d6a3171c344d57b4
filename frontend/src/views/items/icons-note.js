// The one-time note the first time the desktop's icons are hidden: they did
// not vanish, they are in this panel, and the tray or settings bring them
// back. Once shown it is remembered in the page's storage and never comes
// again; where storage fails it shows once per run.
import { el } from '../../dom.js';

export const ICONS_NOTE_KEY = 'calventa.hiddenIconsNoteShown';

// Pure: whether the note is due for this state.
export function iconsNoteDue(state, alreadyShown) {
  return Boolean(state && state.desktopIconsHidden === true && state.viewMode === 'panel' && !alreadyShown);
}

// container: the element the note goes first into; t: the texts.
export function createIconsNote({ container, before = null, storage = null, t, log = console }) {
  let shownThisRun = false;
  let note = null;

  function remembered() {
    if (shownThisRun) return true;
    try {
      return Boolean(storage && storage.getItem(ICONS_NOTE_KEY));
    } catch (err) {
      return false;
    }
  }

  function remember() {
    shownThisRun = true;
    try {
      if (storage) storage.setItem(ICONS_NOTE_KEY, '1');
    } catch (err) {
      log.error('Remembering the hidden-icons note failed:', err);
    }
  }

  function dismiss() {
    if (note) note.remove();
    note = null;
    container.classList.remove('has-icons-note');
  }

  function render() {
    const text = el('p', { class: 'icons-note__text' }, t('panel.iconsHiddenNote'));
    const button = el('button', { class: 'icons-note__dismiss', type: 'button' }, t('common.ok'));
    button.addEventListener('click', dismiss);
    return el('div', { class: 'icons-note', role: 'status' }, text, button);
  }

  // Each state: shows the note when due; it stays until dismissed or until
  // the icons are back on the desktop.
  function update(state) {
    if (note && state && state.desktopIconsHidden !== true) dismiss();
    if (!iconsNoteDue(state, remembered())) return;
    remember();
    note = render();
    container.insertBefore(note, before && before.parentNode === container ? before : container.firstChild);
    container.classList.add('has-icons-note');
  }

  // The language changed while the note is up.
  function retranslate() {
    if (!note) return;
    note.querySelector('.icons-note__text').textContent = t('panel.iconsHiddenNote');
    note.querySelector('.icons-note__dismiss').textContent = t('common.ok');
  }

  return { update, retranslate, isShown: () => note !== null };
}
