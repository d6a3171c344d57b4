// The settings page on screen: size slider, theme choice, hotkey capture and
// the desktop-icon and autostart buttons. Each change goes to the controller
// at once; the state that shows it arrives as a push, in order with the rest.
import { byId, setText } from '../../dom.js';
import { t } from '../../i18n/index.js';
import { callHost, hasBinding } from '../../host.js';
import { panelAlert } from '../../dialogs.js';
import { applyTheme, normalizeThemeMode } from '../../theme.js';
import { detachedStore } from '../../state.js';
import { createDebouncedSave, normalizeUISizePercent, sliderPercent } from './ui-size.js';
import { createHotkeyControl } from './hotkey-control.js';
import { DEFAULT_GLOBAL_HOTKEY } from './hotkey-keys.js';

const host = { has: hasBinding, call: callHost };
// The page's condition, as main hands it in at mount.
let store = detachedStore;
// A change answers without a state: the state that shows it arrives as a
// numbered push, in order with every other.
const replyCarriesNoState = () => {};

let isSyncingUISize = false;
let sizeSave = null;
let hotkey = null;

function callSetter(method, ...args) {
  if (!hasBinding(method)) return Promise.resolve();
  return callHost(method, ...args).then(() => {}, (err) => {
    console.error(method + ' failed:', err);
  });
}

// --- size --------------------------------------------------------------------

export function syncUISizeControl(value) {
  const percent = normalizeUISizePercent(value);
  const input = byId('uiSizeInput');
  isSyncingUISize = true;
  try {
    if (input) input.value = String(percent);
    setText(byId('uiSizeValue'), percent + '%');
  } finally {
    isSyncingUISize = false;
  }
}

function onSizeInput(event) {
  if (isSyncingUISize) return;
  const percent = sliderPercent(event.target.value);
  setText(byId('uiSizeValue'), percent + '%');
  sizeSave.schedule(percent);
}

// --- theme -------------------------------------------------------------------

export function syncThemeControl(mode) {
  applyTheme(mode);
  document.querySelectorAll('[data-theme-option]').forEach((button) => {
    const active = button.dataset.themeOption === store.themeMode;
    button.classList.toggle('segmented-control__button--active', active);
    button.setAttribute('aria-pressed', active ? 'true' : 'false');
  });
}

function saveThemeMode(mode) {
  const value = normalizeThemeMode(mode);
  syncThemeControl(value);
  callSetter('SetThemeMode', value);
}

// --- hotkey ------------------------------------------------------------------

function renderHotkey(view) {
  const button = byId('globalHotkeyButton');
  if (button) {
    button.classList.toggle('shortcut-display--recording', view.capturing);
    button.setAttribute('aria-pressed', view.capturing ? 'true' : 'false');
    button.disabled = view.saving;
    button.textContent = view.buttonText;
  }
  const reset = byId('resetHotkeyButton');
  if (reset) reset.disabled = view.saving;
  setText(byId('globalHotkeyHint'), view.hint);
}

function onCaptureKeydown(event) {
  if (!hotkey.capturing) return;
  if (hotkey.handleKeydown(event)) {
    event.preventDefault();
    event.stopPropagation();
  }
}

// --- toggles -----------------------------------------------------------------

function wireToggle(id, method) {
  const button = byId(id);
  if (!button) return;
  button.addEventListener('click', () => {
    if (button.disabled) return;
    // Disabling the focused button drops the focus; a keyboard user gets it back.
    const hadFocus = document.activeElement === button;
    button.disabled = true;
    callSetter(method).finally(() => {
      button.disabled = button.dataset.unavailable === 'true';
      if (hadFocus && (!document.activeElement || document.activeElement === document.body)) {
        button.focus({ preventScroll: true });
      }
    });
  });
}

function syncSettingsButtons(state) {
  setText(byId('toggleDesktopButton'),
    t(state.desktopIconsHidden ? 'settings.showDesktopIcons' : 'settings.hideDesktopIcons'));
  // A desktop whose icons cannot be switched says so instead of offering it.
  const note = typeof state.desktopIconsNote === 'string' ? state.desktopIconsNote : '';
  const toggle = byId('toggleDesktopButton');
  if (toggle) {
    toggle.dataset.unavailable = String(note !== '');
    toggle.disabled = note !== '';
  }
  const noteEl = byId('desktopIconsNote');
  if (noteEl) {
    setText(noteEl, note ? t('settings.desktopIconsUnavailable', { reason: note }) : '');
    noteEl.hidden = note === '';
  }
  setText(byId('autoStartButton'),
    t(state.autoStartEnabled ? 'settings.disableAutostart' : 'settings.enableAutostart'));
}

// --- wiring ------------------------------------------------------------------

export function mount(pageStore = detachedStore) {
  store = pageStore;
  sizeSave = createDebouncedSave((percent) => callSetter('SetUISizePercent', percent));
  hotkey = createHotkeyControl({ host, applyState: replyCarriesNoState, alert: panelAlert, t, render: renderHotkey });
  hotkey.sync(DEFAULT_GLOBAL_HOTKEY);

  const input = byId('uiSizeInput');
  if (input) {
    input.addEventListener('input', onSizeInput);
    input.addEventListener('change', onSizeInput);
  }
  document.querySelectorAll('[data-theme-option]').forEach((button) => {
    button.addEventListener('click', () => saveThemeMode(button.dataset.themeOption));
  });

  const captureButton = byId('globalHotkeyButton');
  if (captureButton) {
    captureButton.addEventListener('click', () => {
      if (hotkey.toggleCapture()) captureButton.focus({ preventScroll: true });
    });
  }
  const reset = byId('resetHotkeyButton');
  if (reset) reset.addEventListener('click', () => { hotkey.reset(); });
  // Before every other key handler of the page.
  window.addEventListener('keydown', onCaptureKeydown, true);
  window.addEventListener('blur', () => hotkey.stopCapture());

  wireToggle('toggleDesktopButton', 'ToggleDesktopIcons');
  wireToggle('autoStartButton', 'ToggleAutoStart');

  const close = byId('hideWindowButton');
  if (close) {
    close.addEventListener('click', () => {
      callHost('HideWindow').catch((err) => { console.error('HideWindow failed:', err); });
    });
  }
}

// Texts that depend on the locale but not on a state.
export function onLocale() {
  if (hotkey) renderHotkey(hotkey.view());
}

// Where the session's keys reach only our own windows, the way that works
// everywhere is the desktop's own shortcut running the command.
function syncHotkeyNote(state) {
  const note = byId('globalHotkeyNote');
  if (note) note.hidden = state.globalHotkeyOwnWindowsOnly !== true;
}

export function update(state) {
  syncSettingsButtons(state);
  syncHotkeyNote(state);
  hotkey.sync(state.globalHotkey);
  syncUISizeControl(state.uiSizePercent);
  syncThemeControl(state.themeMode);
}
