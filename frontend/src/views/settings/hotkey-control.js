// The hotkey setting as a small state machine: idle → capturing (button) →
// idle (Escape, button, focus loss, reset, or a complete binding, which goes
// on to saving) ; saving → idle when the call settles. The view draws
// view() after every change through render.
import { DEFAULT_GLOBAL_HOTKEY, formatHotkeyError, formatHotkeyLabel, readHotkeyPress } from './hotkey-keys.js';

export function createHotkeyControl({ host, applyState, alert, t, render = () => {}, log = console }) {
  let current = DEFAULT_GLOBAL_HOTKEY;
  let capturing = false;
  let saving = false;
  let messageKey = '';

  function view() {
    return {
      capturing,
      saving,
      buttonText: capturing ? t('settings.hotkeyRecording') : formatHotkeyLabel(current),
      hint: capturing ? t(messageKey || 'settings.hotkeyListening') : t('settings.hotkeyHint')
    };
  }

  function changed() {
    render(view());
  }

  function stopCapture() {
    if (!capturing) return;
    capturing = false;
    messageKey = '';
    changed();
  }

  async function save(binding) {
    const value = String(binding == null ? '' : binding).trim() || DEFAULT_GLOBAL_HOTKEY;
    saving = true;
    changed();
    try {
      if (!host.has('SetGlobalHotkey')) throw new Error('SetGlobalHotkey is not available');
      applyState(await host.call('SetGlobalHotkey', value));
    } catch (err) {
      log.error('SetGlobalHotkey failed:', err);
      changed();
      await alert(t('settings.hotkeyErrorTitle'), formatHotkeyError(err, t));
    } finally {
      saving = false;
      changed();
    }
  }

  return {
    view,
    get current() { return current; },
    get capturing() { return capturing; },
    get saving() { return saving; },

    // A state's binding; a message being shown while capturing stays.
    sync(value) {
      current = String(value == null ? '' : value).trim() || DEFAULT_GLOBAL_HOTKEY;
      if (!capturing) messageKey = '';
      changed();
    },

    // The capture button. Returns true when capturing started.
    toggleCapture() {
      if (capturing) {
        stopCapture();
        return false;
      }
      if (saving) return false;
      capturing = true;
      messageKey = '';
      changed();
      return true;
    },

    stopCapture,

    // A key press while capturing. Returns whether the page should consume it.
    handleKeydown(event) {
      if (!capturing) return false;
      const press = readHotkeyPress(event);
      if (press.action === 'stop') {
        stopCapture();
      } else if (press.action === 'message') {
        messageKey = press.messageKey;
        changed();
      } else if (press.action === 'save') {
        capturing = false;
        messageKey = '';
        save(press.binding);
      }
      return true;
    },

    reset() {
      if (saving) return Promise.resolve();
      capturing = false;
      messageKey = '';
      return save(DEFAULT_GLOBAL_HOTKEY);
    },

    save
  };
}
