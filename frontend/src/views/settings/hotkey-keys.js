// Turns a key press into a binding the controller's hotkey parser accepts:
// the held modifiers in the order Ctrl, Alt, Shift, then one main key from
// the table below, joined by "+".

export const DEFAULT_GLOBAL_HOTKEY = 'Ctrl+Alt+Space';

const NAMED_CODES = {
  Space: 'Space',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right'
};

const LONE_MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'AltGraph']);
// Super and its relatives: the hotkey service cannot register them, so a
// combination with one is refused instead of being saved without it.
const SUPER_KEYS = new Set(['Meta', 'OS', 'Super', 'Hyper']);
const SUPER_CODES = new Set(['MetaLeft', 'MetaRight', 'OSLeft', 'OSRight']);

function superHeld(event) {
  return Boolean(event.metaKey) || SUPER_KEYS.has(event.key) || SUPER_CODES.has(event.code);
}

// The main key's name, or '' when the table has none. A letter comes from
// the character the key types when that is a Latin letter (the key labelled
// A on AZERTY types "a" from the physical Q position); otherwise (Cyrillic,
// Greek, AltGr symbols) from the physical key. Numpad digits are refused:
// the registered key would be the top-row digit, not the one pressed.
export function hotkeyMainKey(event) {
  const key = typeof event.key === 'string' ? event.key : '';
  const code = typeof event.code === 'string' ? event.code : '';
  if (code.startsWith('Numpad')) return '';
  if (/^[A-Za-z]$/.test(key)) return key.toUpperCase();
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  m = /^F([1-9]|1[0-2])$/.exec(code);
  if (m) return code;
  return Object.prototype.hasOwnProperty.call(NAMED_CODES, code) ? NAMED_CODES[code] : '';
}

// What a key press means while capturing:
//   { action: 'stop' }                      Escape alone: stop, nothing saved
//   { action: 'wait' }                      a modifier alone: keep listening
//   { action: 'message', messageKey }       keep listening and say why
//   { action: 'save', binding }             a complete binding
// Every action but 'message' consumes the event; 'message' does too, so the
// page's other key handlers never see a press meant for the capture.
export function readHotkeyPress(event) {
  const ctrl = Boolean(event.ctrlKey);
  const alt = Boolean(event.altKey);
  const shift = Boolean(event.shiftKey);
  if (event.key === 'Escape' && !ctrl && !alt && !shift) return { action: 'stop' };
  if (superHeld(event)) return { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' };
  if (LONE_MODIFIER_KEYS.has(event.key)) return { action: 'wait' };
  if (!ctrl && !alt && !shift) return { action: 'message', messageKey: 'settings.hotkeyErrorModifierOnly' };
  const main = hotkeyMainKey(event);
  if (!main) return { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' };
  const parts = [];
  if (ctrl) parts.push('Ctrl');
  if (alt) parts.push('Alt');
  if (shift) parts.push('Shift');
  parts.push(main);
  return { action: 'save', binding: parts.join('+') };
}

// "Ctrl+Alt+Space" → "Ctrl + Alt + Space"; empty shows the default.
export function formatHotkeyLabel(binding) {
  const value = String(binding == null ? '' : binding).trim() || DEFAULT_GLOBAL_HOTKEY;
  return value.split('+').map((part) => part.trim()).filter(Boolean).join(' + ');
}

const IN_USE_PATTERN = /already in use|already registered|another application/i;

// The controller's refusal as the user reads it.
export function formatHotkeyError(err, t) {
  let message;
  if (err && typeof err === 'object' && typeof err.message === 'string') message = err.message;
  else message = err == null ? '' : String(err);
  if (IN_USE_PATTERN.test(message)) return t('settings.hotkeyErrorInUse');
  return message || t('settings.hotkeyErrorUnsupported');
}
