import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createDebouncedSave, normalizeUISizePercent, sliderPercent } from '../../../frontend/src/views/settings/ui-size.js';
import { formatHotkeyError, formatHotkeyLabel, hotkeyMainKey, readHotkeyPress } from '../../../frontend/src/views/settings/hotkey-keys.js';
import { createHotkeyControl } from '../../../frontend/src/views/settings/hotkey-control.js';
import { fakeHost, flush, silentLog, translator } from './lib/fakes.mjs';

const t = translator('en-US');

describe('interface size', () => {
  const cases = [[37, 50], [999, 180], ['120', 100], [Number.NaN, 100], [undefined, 100], [null, 100],
    [Infinity, 100], [102.5, 103], [102.4, 102], [49.5, 50], [180, 180]];
  for (const [value, want] of cases) {
    it(`${String(value)} → ${want}`, () => assert.equal(normalizeUISizePercent(value), want));
  }
  it('slider text', () => {
    assert.equal(sliderPercent('135'), 135);
    assert.equal(sliderPercent(''), 100);
    assert.equal(sliderPercent('abc'), 100);
  });

  it('a burst within 140 ms sends one save with the last value', () => {
    const timers = [];
    const sent = [];
    const save = createDebouncedSave((v) => sent.push(v), {
      setTimer: (fn, ms) => { timers.push({ fn, ms, live: true }); return timers.length - 1; },
      clearTimer: (id) => { timers[id].live = false; }
    });
    for (const v of [105, 110, 115, 120]) save.schedule(v);
    const live = timers.filter((x) => x.live);
    assert.equal(live.length, 1);
    assert.equal(live[0].ms, 140);
    live[0].fn();
    assert.deepEqual(sent, [120]);
    assert.equal(save.pending, false);
  });
});

// KeyboardEvent-like objects.
const press = (code, key, mods = {}) => Object.assign({ code, key, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false }, mods);

describe('hotkey capture', () => {
  const cases = [
    { name: 'Ctrl+Shift+K', ev: press('KeyK', 'K', { ctrlKey: true, shiftKey: true }), want: { action: 'save', binding: 'Ctrl+Shift+K' } },
    { name: 'Alt then Ctrl then F5 → Ctrl first', ev: press('F5', 'F5', { altKey: true, ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+Alt+F5' } },
    { name: 'Ctrl+Alt+Shift+Space', ev: press('Space', ' ', { altKey: true, ctrlKey: true, shiftKey: true }), want: { action: 'save', binding: 'Ctrl+Alt+Shift+Space' } },
    { name: 'Ctrl+ArrowLeft', ev: press('ArrowLeft', 'ArrowLeft', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+Left' } },
    { name: 'Ctrl+Digit7', ev: press('Digit7', '7', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+7' } },
    { name: 'AZERTY Ctrl+Digit7 types è: the digit', ev: press('Digit7', 'è', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+7' } },
    { name: 'Ctrl+F12', ev: press('F12', 'F12', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+F12' } },
    { name: 'Ctrl+F13 is not in the table', ev: press('F13', 'F13', { ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'lone K', ev: press('KeyK', 'k'), want: { action: 'message', messageKey: 'settings.hotkeyErrorModifierOnly' } },
    { name: 'Ctrl+; unsupported', ev: press('Semicolon', ';', { ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'Escape stops', ev: press('Escape', 'Escape'), want: { action: 'stop' } },
    { name: 'Ctrl+Escape is unsupported', ev: press('Escape', 'Escape', { ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'numpad 7 with Ctrl is refused', ev: press('Numpad7', '7', { ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'numpad Enter is refused', ev: press('NumpadEnter', 'Enter', { ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'AZERTY A (physical Q) is A', ev: press('KeyQ', 'a', { ctrlKey: true, altKey: true }), want: { action: 'save', binding: 'Ctrl+Alt+A' } },
    { name: 'AZERTY M (physical ;) is M', ev: press('Semicolon', 'm', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+M' } },
    { name: 'QWERTZ Z (physical Y) is Z', ev: press('KeyY', 'Z', { ctrlKey: true, shiftKey: true }), want: { action: 'save', binding: 'Ctrl+Shift+Z' } },
    { name: 'Cyrillic ф: the physical A', ev: press('KeyA', 'ф', { ctrlKey: true }), want: { action: 'save', binding: 'Ctrl+A' } },
    { name: 'AltGr symbol €: the physical E', ev: press('KeyE', '€', { ctrlKey: true, altKey: true }), want: { action: 'save', binding: 'Ctrl+Alt+E' } },
    { name: 'Super+K is unsupported, not Ctrl-less K', ev: press('KeyK', 'k', { metaKey: true, ctrlKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'Super pressed alone says so at once', ev: press('MetaLeft', 'Meta', { metaKey: true }), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'Super reported as OS', ev: press('OSLeft', 'OS'), want: { action: 'message', messageKey: 'settings.hotkeyErrorUnsupported' } },
    { name: 'lone Ctrl waits', ev: press('ControlLeft', 'Control', { ctrlKey: true }), want: { action: 'wait' } },
    { name: 'lone Shift waits', ev: press('ShiftRight', 'Shift', { shiftKey: true }), want: { action: 'wait' } },
    { name: 'AltGr waits', ev: press('AltRight', 'AltGraph'), want: { action: 'wait' } }
  ];
  for (const c of cases) {
    it(c.name, () => assert.deepEqual(readHotkeyPress(c.ev), c.want));
  }

  it('every saved binding uses only keys of the controller table', () => {
    const table = /^(?:[A-Z]|[0-9]|F(?:[1-9]|1[0-2])|Space|Enter|Tab|Backspace|Delete|Up|Down|Left|Right)$/;
    const codes = ['KeyA', 'KeyZ', 'Digit0', 'Digit9', 'F1', 'F12', 'Space', 'Enter', 'Tab', 'Backspace', 'Delete',
      'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
    for (const code of codes) assert.match(hotkeyMainKey({ code, key: 'Unidentified' }), table, code);
    for (const code of ['Numpad0', 'NumpadAdd', 'Insert', 'Home', 'Escape', 'Minus', 'IntlBackslash', '']) {
      assert.equal(hotkeyMainKey({ code, key: 'Unidentified' }), '', code);
    }
  });

  it('labels and errors', () => {
    assert.equal(formatHotkeyLabel('Ctrl+Alt+Space'), 'Ctrl + Alt + Space');
    assert.equal(formatHotkeyLabel('  '), 'Ctrl + Alt + Space');
    assert.equal(formatHotkeyError(new Error('global hotkey is already in use by another application'), t),
      'That key combination is already used by another app. Pick a different one.');
    assert.equal(formatHotkeyError('Already Registered', t), 'That key combination is already used by another app. Pick a different one.');
    assert.equal(formatHotkeyError(new Error('unsupported global hotkey key "Win"'), t), 'unsupported global hotkey key "Win"');
    assert.equal(formatHotkeyError(new Error(''), t), 'Supported keys are letters, digits, F1-F12, Space, Enter, Tab, Backspace, Delete, and the arrow keys.');
  });
});

describe('hotkey control', () => {
  function setup(answer, { manual = true } = {}) {
    const host = fakeHost({ SetGlobalHotkey: answer }, { manual });
    const alerts = [];
    const applied = [];
    const views = [];
    const control = createHotkeyControl({
      host, t, log: silentLog,
      applyState: (s) => { applied.push(s); control.sync(s.globalHotkey); },
      alert: async (title, message) => { alerts.push([title, message]); },
      render: (v) => views.push(v)
    });
    control.sync('Ctrl+Alt+Space');
    return { host, control, alerts, applied, views };
  }

  it('capture, a lone K keeps listening with the message, then Ctrl+Shift+K saves', async () => {
    const s = setup((b) => ({ globalHotkey: b }));
    assert.equal(s.control.toggleCapture(), true);
    assert.equal(s.control.view().buttonText, 'Listening...');
    assert.equal(s.control.view().hint, 'Listening for a new shortcut. Press Esc to cancel.');
    assert.equal(s.control.handleKeydown(press('KeyK', 'k')), true);
    assert.equal(s.control.capturing, true);
    assert.equal(s.control.view().hint, 'Include at least one modifier key such as Ctrl, Alt, or Shift.');
    s.control.handleKeydown(press('KeyK', 'K', { ctrlKey: true, shiftKey: true }));
    assert.equal(s.control.capturing, false);
    assert.equal(s.control.saving, true);
    assert.equal(s.control.toggleCapture(), false, 'no capture while saving');
    await flush();
    assert.deepEqual(s.host.calls, [{ method: 'SetGlobalHotkey', args: ['Ctrl+Shift+K'] }]);
    s.host.settle();
    await flush(); await flush();
    assert.equal(s.control.saving, false);
    assert.equal(s.control.view().buttonText, 'Ctrl + Shift + K');
    assert.equal(s.control.view().hint, 'Click the shortcut button and press a new key combination. Include at least Ctrl, Alt, or Shift.');
  });

  it('Super+K keeps capturing with the unsupported message and saves nothing', () => {
    const s = setup({});
    s.control.toggleCapture();
    s.control.handleKeydown(press('KeyK', 'k', { metaKey: true, ctrlKey: true }));
    assert.equal(s.control.capturing, true);
    assert.match(s.control.view().hint, /^Supported keys are/);
    assert.equal(s.host.calls.length, 0);
  });

  it('Escape and focus loss stop without saving', () => {
    const s = setup({});
    s.control.toggleCapture();
    s.control.handleKeydown(press('Escape', 'Escape'));
    assert.equal(s.control.capturing, false);
    s.control.toggleCapture();
    s.control.stopCapture();
    assert.equal(s.control.capturing, false);
    assert.equal(s.host.calls.length, 0);
    assert.equal(s.control.handleKeydown(press('KeyK', 'K', { ctrlKey: true })), false, 'keys pass through when idle');
  });

  it('an "in use" refusal alerts and the control keeps the applied binding', async () => {
    const s = setup(new Error('global hotkey is already in use by another application'));
    s.control.toggleCapture();
    s.control.handleKeydown(press('KeyJ', 'j', { ctrlKey: true, altKey: true }));
    await flush();
    s.host.settle();
    await flush(); await flush();
    assert.deepEqual(s.alerts, [['Shortcut unavailable', 'That key combination is already used by another app. Pick a different one.']]);
    assert.equal(s.control.view().buttonText, 'Ctrl + Alt + Space');
    assert.equal(s.control.saving, false);
  });

  it('reset stops capturing and saves the default', async () => {
    const s = setup((b) => ({ globalHotkey: b }), { manual: false });
    s.control.sync('Ctrl+Shift+K');
    s.control.toggleCapture();
    await s.control.reset();
    assert.deepEqual(s.host.calls.map((c) => c.args[0]), ['Ctrl+Alt+Space']);
    assert.equal(s.control.capturing, false);
    assert.equal(s.control.view().buttonText, 'Ctrl + Alt + Space');
  });
});
