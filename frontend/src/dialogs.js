// Dialogs: one layer (#panelModal) over whichever view shows; requests are
// queued and shown one after another. panelAlert, panelConfirm and
// panelPrompt answer with undefined, true/false and the text or null.
import { t } from './i18n/index.js';
import { byId } from './dom.js';
import { isOrbMode } from './views/panel.js';

const PANEL_MODAL_NEXT_DELAY_MS = 60;

const panelModal = byId('panelModal');
const panelModalBackdrop = byId('panelModalBackdrop');
const panelModalTitle = byId('panelModalTitle');
const panelModalBody = byId('panelModalBody');
const panelModalField = byId('panelModalField');
const panelModalInput = byId('panelModalInput');
const panelModalCancel = byId('panelModalCancel');
const panelModalConfirm = byId('panelModalConfirm');

let panelModalState = null;
const panelModalQueue = [];
let panelModalNextTimer = 0;

function panelModalCancelResult(kind) {
  if (kind === 'prompt') return null;
  if (kind === 'confirm') return false;
  return undefined;
}

export function showPanelModal(options) {
  return new Promise((resolve) => {
    const request = { options: Object.assign({ kind: 'alert', title: '', message: '' }, options), resolve, returnFocus: null };
    if (!panelModal) {
      resolve(panelModalCancelResult(request.options.kind));
      return;
    }
    panelModalQueue.push(request);
    // A show scheduled after the previous dialog counts as busy, or the
    // newcomer would be shown now and then replaced, never settling.
    if (!panelModalState && !panelModalNextTimer) {
      presentPanelModal(panelModalQueue.shift());
    }
  });
}

function presentPanelModal(request) {
  const options = request.options;
  const kind = options.kind;
  panelModalState = request;
  const focused = document.activeElement;
  request.returnFocus = focused && focused !== document.body && !panelModal.contains(focused) ? focused : null;
  const title = options.title == null ? '' : String(options.title);
  panelModalTitle.textContent = title;
  panelModalTitle.hidden = title === '';
  const message = options.message == null ? '' : String(options.message);
  panelModalBody.textContent = message;
  panelModalBody.hidden = message === '';
  if (kind === 'prompt') {
    panelModalField.hidden = false;
    panelModalInput.value = options.defaultValue == null ? '' : String(options.defaultValue);
    panelModalInput.setAttribute('placeholder', options.placeholder == null ? '' : String(options.placeholder));
  } else {
    panelModalField.hidden = true;
    panelModalInput.value = '';
    panelModalInput.setAttribute('placeholder', '');
  }
  panelModalCancel.textContent = options.cancelLabel ? String(options.cancelLabel) : t('common.cancel');
  panelModalCancel.hidden = kind === 'alert';
  panelModalConfirm.textContent = options.confirmLabel ? String(options.confirmLabel)
    : t(kind === 'alert' ? 'common.ok' : 'common.confirm');
  panelModalConfirm.classList.toggle('panel-modal__button--danger', Boolean(options.danger));
  panelModalConfirm.classList.toggle('panel-modal__button--primary', !options.danger);
  panelModal.dataset.kind = kind;
  panelModal.hidden = false;
  window.requestAnimationFrame(() => {
    if (panelModalState !== request) return;
    if (kind === 'prompt') {
      panelModalInput.focus();
      panelModalInput.select();
    } else {
      panelModalConfirm.focus({ preventScroll: true });
    }
  });
}

function settlePanelModal(accepted) {
  const request = panelModalState;
  if (!request) return;
  const kind = request.options.kind;
  let value;
  if (accepted) {
    value = kind === 'prompt' ? panelModalInput.value : (kind === 'confirm' ? true : undefined);
  } else {
    value = panelModalCancelResult(kind);
  }
  panelModalState = null;
  panelModal.hidden = true;
  if (panelModal.contains(document.activeElement)) {
    document.activeElement.blur();
  }
  if (request.returnFocus && request.returnFocus.isConnected && panelModalQueue.length === 0) {
    request.returnFocus.focus({ preventScroll: true });
  }
  request.resolve(value);
  if (panelModalQueue.length > 0) {
    panelModalNextTimer = window.setTimeout(() => {
      panelModalNextTimer = 0;
      const next = panelModalQueue.shift();
      if (next) presentPanelModal(next);
    }, PANEL_MODAL_NEXT_DELAY_MS);
  }
}

function isPanelModalVisible() {
  // In orb mode the window shows only the orb; a pending dialog waits there
  // until the panel or the settings view is back.
  return Boolean(panelModalState) && !panelModal.hidden && !isOrbMode();
}

function panelModalFocusables() {
  return [panelModalField.hidden ? null : panelModalInput, panelModalCancel.hidden ? null : panelModalCancel, panelModalConfirm]
    .filter(Boolean);
}

function handlePanelModalKeydown(event) {
  if (!isPanelModalVisible()) {
    // A dialog waiting in orb mode may still hold the focus: its hidden
    // buttons must not take an Enter or a Space.
    if (panelModalState && panelModal.contains(document.activeElement)
      && (event.key === 'Enter' || event.key === ' ')) event.preventDefault();
    return;
  }
  const dialog = panelModal;
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    settlePanelModal(false);
    return;
  }
  if (event.key === 'Enter') {
    event.stopPropagation();
    // Enter that confirms an input method's candidate is not ours.
    if (event.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    // Only a fresh press answers: a held Enter must not run on into the
    // next dialog of a queue.
    if (event.repeat) return;
    const focused = document.activeElement;
    if (focused === panelModalCancel || focused === panelModalBackdrop) {
      settlePanelModal(false);
    } else {
      settlePanelModal(true);
    }
    return;
  }
  if (event.key === 'Tab') {
    const focusables = panelModalFocusables();
    if (focusables.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    const index = focusables.indexOf(document.activeElement);
    const step = event.shiftKey ? -1 : 1;
    const next = focusables[(index + step + focusables.length) % focusables.length] || focusables[0];
    next.focus({ preventScroll: true });
    return;
  }
  // Keys aimed at the content beneath the dialog stop here.
  if (!dialog.contains(event.target)) {
    event.stopPropagation();
    if (event.key === ' ') event.preventDefault();
  }
}

export function panelAlert(title, message, options) {
  return showPanelModal(Object.assign({}, options, { kind: 'alert', title, message }));
}

export function panelConfirm(title, message, options) {
  return showPanelModal(Object.assign({}, options, { kind: 'confirm', title, message }))
    .then((value) => value === true);
}

export function panelPrompt(title, message, defaultValue, options) {
  return showPanelModal(Object.assign({}, options, {
    kind: 'prompt', title, message, defaultValue: defaultValue == null ? '' : defaultValue
  }));
}

export function panelModalQueueLength() {
  return panelModalQueue.length;
}

export function attachDialogHandlers() {
  window.addEventListener('keydown', handlePanelModalKeydown, true);
  panelModalConfirm.addEventListener('click', (event) => {
    event.preventDefault();
    settlePanelModal(true);
  });
  panelModalCancel.addEventListener('click', (event) => {
    event.preventDefault();
    settlePanelModal(false);
  });
  panelModalBackdrop.addEventListener('click', (event) => {
    event.preventDefault();
    settlePanelModal(false);
  });
}
