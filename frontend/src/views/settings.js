// The settings page as a state shows it: size, theme, hotkey and the
// desktop-icon and autostart buttons.
import { t } from '../i18n/index.js';
import { byId } from '../dom.js';
import { applyTheme, activeThemeMode } from '../theme.js';

export const DEFAULT_GLOBAL_HOTKEY = 'Ctrl+Alt+Space';

let isSyncingUISize = false;
let currentGlobalHotkey = DEFAULT_GLOBAL_HOTKEY;
let hotkeyCaptureActive = false;
let hotkeySaveInFlight = false;
let hotkeyCaptureMessageKey = '';

export function normalizeUISizePercent(value) {
  const number = typeof value === 'number' ? value : Number.NaN;
  if (!Number.isFinite(number)) return 100;
  return Math.min(180, Math.max(50, Math.floor(number + 0.5)));
}

function syncUISizeControl(value) {
  const percent = normalizeUISizePercent(value);
  const input = byId('uiSizeInput');
  const output = byId('uiSizeValue');
  isSyncingUISize = true;
  try {
    if (input) input.value = String(percent);
    if (output) output.textContent = percent + '%';
  } finally {
    isSyncingUISize = false;
  }
}

// While true, an input event on the size slider comes from syncing, not the user.
export function syncingUISize() {
  return isSyncingUISize;
}

function syncThemeControl(mode) {
  applyTheme(mode);
  document.querySelectorAll('[data-theme-option]').forEach((button) => {
    const active = button.dataset.themeOption === activeThemeMode;
    button.classList.toggle('segmented-control__button--active', active);
    button.setAttribute('aria-pressed', active ? 'true' : 'false');
  });
}

export function formatHotkeyLabel(binding) {
  const value = String(binding || '').trim() || DEFAULT_GLOBAL_HOTKEY;
  return value.split('+').map((part) => part.trim()).filter(Boolean).join(' + ');
}

function renderGlobalHotkeyUI() {
  const button = byId('globalHotkeyButton');
  const reset = byId('resetHotkeyButton');
  const hint = byId('globalHotkeyHint');
  if (button) {
    button.classList.toggle('shortcut-display--recording', hotkeyCaptureActive);
    button.setAttribute('aria-pressed', hotkeyCaptureActive ? 'true' : 'false');
    button.disabled = hotkeySaveInFlight;
    button.textContent = hotkeyCaptureActive
      ? t('settings.hotkeyRecording') : formatHotkeyLabel(currentGlobalHotkey);
  }
  if (reset) reset.disabled = hotkeySaveInFlight;
  if (hint) {
    hint.textContent = hotkeyCaptureActive
      ? t(hotkeyCaptureMessageKey || 'settings.hotkeyListening') : t('settings.hotkeyHint');
  }
}

export function syncGlobalHotkeyControl(value) {
  currentGlobalHotkey = String(value == null ? '' : value).trim() || DEFAULT_GLOBAL_HOTKEY;
  if (!hotkeyCaptureActive) hotkeyCaptureMessageKey = '';
  renderGlobalHotkeyUI();
}

function syncSettingsButtons(state) {
  const desktop = byId('toggleDesktopButton');
  const autoStart = byId('autoStartButton');
  if (desktop) {
    desktop.textContent = t(state.desktopIconsHidden ? 'settings.showDesktopIcons' : 'settings.hideDesktopIcons');
  }
  if (autoStart) {
    autoStart.textContent = t(state.autoStartEnabled ? 'settings.disableAutostart' : 'settings.enableAutostart');
  }
}

export function mount() {
  syncGlobalHotkeyControl(DEFAULT_GLOBAL_HOTKEY);
}

export function update(state) {
  syncSettingsButtons(state);
  syncGlobalHotkeyControl(state.globalHotkey);
  syncUISizeControl(state.uiSizePercent);
  syncThemeControl(state.themeMode);
}
