// The settings page in Chromium with a fake host: size, theme, hotkey
// capture and the two toggles.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });

function settingsState(overrides = {}) {
  return baseState(Object.assign({ appMode: 'settings', viewMode: 'settings', themeMode: 'system' }, overrides));
}

// Setters push the state they lead to and answer null.
function echoMethods(state) {
  return {
    SetUISizePercent: { push: state },
    SetThemeMode: { push: state },
    SetGlobalHotkey: { push: state },
    ToggleDesktopIcons: { push: Object.assign({}, state, { desktopIconsHidden: !state.desktopIconsHidden }) },
    ToggleAutoStart: { push: Object.assign({}, state, { autoStartEnabled: !state.autoStartEnabled }) },
    HideWindow: { result: null }
  };
}

function open(options = {}) {
  const state = options.state || settingsState();
  const methods = Object.assign(defaultMethods(state), echoMethods(state), options.methods || {});
  return openPage(env, Object.assign({ viewport: { width: 860, height: 720 } }, options, { state, methods }));
}

const callsOf = (p, method) => p.page.evaluate((m) => window.__host.calls.filter((c) => c.method === m).map((c) => c.args), method);
const text = (p, id) => p.page.evaluate((i) => document.getElementById(i).textContent, id);
const hint = (p) => text(p, 'globalHotkeyHint');

describe('interface size', () => {
  it('states of 37, 999 and a non-number show 50, 180 and 100', async () => {
    const p = await open();
    try {
      for (const [value, want] of [[37, '50'], [999, '180'], ['big', '100'], [null, '100'], [135, '135']]) {
        await p.emit(settingsState({ uiSizePercent: value }));
        assert.equal(await p.page.inputValue('#uiSizeInput'), want, String(value));
        assert.equal(await text(p, 'uiSizeValue'), want + '%', String(value));
      }
      assert.deepEqual(await callsOf(p, 'SetUISizePercent'), [], 'a state never saves');
    } finally {
      await p.close();
    }
  });

  it('a burst of slider moves within 140 ms sends one call with the last value', async () => {
    const p = await open({ clock: Date.UTC(2026, 2, 28, 9, 0, 0) });
    try {
      await p.page.clock.pauseAt(Date.UTC(2026, 2, 28, 9, 0, 30));
      await p.page.evaluate(() => {
        const input = document.getElementById('uiSizeInput');
        for (const v of ['105', '110', '115', '120', '125']) {
          input.value = v;
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }
        input.dispatchEvent(new Event('change', { bubbles: true }));
      });
      assert.equal(await text(p, 'uiSizeValue'), '125%', 'the label follows at once');
      await p.page.clock.runFor(139);
      assert.deepEqual(await callsOf(p, 'SetUISizePercent'), []);
      await p.page.clock.runFor(2);
      assert.deepEqual(await callsOf(p, 'SetUISizePercent'), [[125]]);
      await p.page.clock.runFor(1000);
      assert.deepEqual(await callsOf(p, 'SetUISizePercent'), [[125]]);
    } finally {
      await p.close();
    }
  });
});

describe('theme', () => {
  const theme = (p) => p.page.evaluate(() => ({
    mode: document.documentElement.dataset.themeMode,
    theme: document.documentElement.dataset.theme,
    active: [...document.querySelectorAll('[data-theme-option]')].filter((b) => b.classList.contains('segmented-control__button--active')).map((b) => b.dataset.themeOption + ':' + b.getAttribute('aria-pressed')),
    text: getComputedStyle(document.documentElement).getPropertyValue('--text').trim()
  }));

  it('a choice applies at once and is saved; "system" follows a live scheme change without a call', async () => {
    const p = await open({ colorScheme: 'dark', methods: { SetThemeMode: { defer: true } } });
    try {
      assert.deepEqual(await theme(p), { mode: 'system', theme: 'dark', active: ['system:true'], text: '#f4f8ff' });
      await p.page.click('[data-theme-option="light"]');
      assert.deepEqual(await theme(p), { mode: 'light', theme: 'light', active: ['light:true'], text: '#102033' },
        'applied before the controller answers');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'SetThemeMode'));
      assert.deepEqual(await callsOf(p, 'SetThemeMode'), [['light']]);
      await p.emit(settingsState({ themeMode: 'light' }));
      await p.settle('SetThemeMode', null);
      await p.page.click('[data-theme-option="system"]');
      await p.emit(settingsState({ themeMode: 'system' }));
      await p.settle('SetThemeMode', null);
      await p.page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      const before = (await p.calls()).length;
      await p.page.emulateMedia({ colorScheme: 'light' });
      await p.page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
      await p.page.emulateMedia({ colorScheme: 'dark' });
      await p.page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
      assert.equal((await p.calls()).length, before, 'no call to the controller');
    } finally {
      await p.close();
    }
  });

  it('an unknown mode shows as "system"', async () => {
    const p = await open({ colorScheme: 'light', state: settingsState({ themeMode: 'sepia' }) });
    try {
      assert.deepEqual((await theme(p)).active, ['system:true']);
      assert.equal((await theme(p)).theme, 'light');
    } finally {
      await p.close();
    }
  });
});

describe('hotkey capture', () => {
  // Each case: the keys, then the saved binding or the hint and whether capture goes on.
  async function capture(p) {
    await p.page.click('#globalHotkeyButton');
    assert.equal(await text(p, 'globalHotkeyButton'), '正在录制...');
  }
  const dispatch = (p, init) => p.page.evaluate((i) => {
    window.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ bubbles: true, cancelable: true }, i)));
  }, init);

  it('Ctrl+Shift+K, Alt+Ctrl+F5 and an AZERTY A are saved as the controller spells them', async () => {
    const p = await open({ methods: { SetGlobalHotkey: { push: settingsState({ globalHotkey: 'Ctrl+Shift+K' }) } } });
    try {
      await capture(p);
      await p.page.keyboard.down('Control');
      await p.page.keyboard.down('Shift');
      await p.page.keyboard.press('KeyK');
      await p.page.keyboard.up('Shift');
      await p.page.keyboard.up('Control');
      await p.page.waitForFunction(() => document.getElementById('globalHotkeyButton').textContent === 'Ctrl + Shift + K');

      await capture(p);
      await p.page.keyboard.down('Alt');
      await p.page.keyboard.down('Control');
      await p.page.keyboard.press('F5');
      await p.page.keyboard.up('Control');
      await p.page.keyboard.up('Alt');

      // AZERTY: the key labelled A sits where QWERTY has Q.
      await p.page.waitForFunction(() => !document.getElementById('globalHotkeyButton').disabled);
      await capture(p);
      await dispatch(p, { key: 'a', code: 'KeyQ', ctrlKey: true, altKey: true });
      await p.page.waitForFunction(() => window.__host.calls.filter((c) => c.method === 'SetGlobalHotkey').length === 3);
      assert.deepEqual(await callsOf(p, 'SetGlobalHotkey'), [['Ctrl+Shift+K'], ['Ctrl+Alt+F5'], ['Ctrl+Alt+A']]);
    } finally {
      await p.close();
    }
  });

  it('a lone K, Ctrl+Escape, a numpad digit and Super+K keep capturing with their message', async () => {
    const p = await open({ locale: 'en-US', methods: { GetSystemLocale: { result: 'en-US' } } });
    try {
      await p.page.click('#globalHotkeyButton');
      assert.equal(await hint(p), 'Listening for a new shortcut. Press Esc to cancel.');
      const unsupported = 'Supported keys are letters, digits, F1-F12, Space, Enter, Tab, Backspace, Delete, and the arrow keys.';
      const cases = [
        { name: 'lone K', keys: async () => p.page.keyboard.press('KeyK'), hint: 'Include at least one modifier key such as Ctrl, Alt, or Shift.' },
        { name: 'Ctrl+Escape', keys: async () => p.page.keyboard.press('Control+Escape'), hint: unsupported },
        { name: 'Ctrl+Numpad7', keys: async () => p.page.keyboard.press('Control+Numpad7'), hint: unsupported },
        { name: 'Ctrl+;', keys: async () => p.page.keyboard.press('Control+Semicolon'), hint: unsupported },
        { name: 'Super alone', keys: async () => p.page.keyboard.down('Meta'), hint: unsupported },
        { name: 'Super+Ctrl+K', keys: async () => { await p.page.keyboard.down('Control'); await p.page.keyboard.press('KeyK'); await p.page.keyboard.up('Control'); await p.page.keyboard.up('Meta'); }, hint: unsupported }
      ];
      for (const c of cases) {
        await p.page.click('#globalHotkeyHint'); // move on from the last message
        await dispatch(p, { key: 'k', code: 'KeyK' });
        await c.keys();
        assert.equal(await hint(p), c.hint, c.name);
        assert.equal(await text(p, 'globalHotkeyButton'), 'Listening...', c.name + ' keeps capturing');
      }
      assert.deepEqual(await callsOf(p, 'SetGlobalHotkey'), []);
    } finally {
      await p.close();
    }
  });

  it('Escape and focus loss stop without saving; the button toggles capture off', async () => {
    const p = await open();
    try {
      await capture(p);
      await p.page.keyboard.press('Escape');
      assert.equal(await text(p, 'globalHotkeyButton'), 'Ctrl + Alt + Space');
      await capture(p);
      await p.page.evaluate(() => window.dispatchEvent(new Event('blur')));
      assert.equal(await text(p, 'globalHotkeyButton'), 'Ctrl + Alt + Space');
      await capture(p);
      await p.page.click('#globalHotkeyButton');
      assert.equal(await text(p, 'globalHotkeyButton'), 'Ctrl + Alt + Space');
      assert.equal(await p.page.getAttribute('#globalHotkeyButton', 'aria-pressed'), 'false');
      assert.deepEqual(await callsOf(p, 'SetGlobalHotkey'), []);
    } finally {
      await p.close();
    }
  });

  it('an "in use" refusal alerts and the control goes back to the applied binding', async () => {
    const p = await open({
      state: settingsState({ globalHotkey: 'Ctrl+Alt+J' }),
      methods: { SetGlobalHotkey: { defer: true } }
    });
    try {
      await capture(p);
      await p.page.keyboard.press('Control+Shift+KeyP');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'SetGlobalHotkey'));
      assert.equal(await p.page.isDisabled('#globalHotkeyButton'), true, 'disabled while saving');
      assert.equal(await p.page.isDisabled('#resetHotkeyButton'), true);
      await p.settle('SetGlobalHotkey', 'global hotkey is already in use by another application', true);
      await p.page.waitForSelector('#panelModal:not([hidden])');
      assert.equal(await text(p, 'panelModalTitle'), '快捷键不可用');
      assert.equal(await text(p, 'panelModalBody'), '这个组合键已经被其他程序占用，请换一个。');
      assert.equal(await text(p, 'globalHotkeyButton'), 'Ctrl + Alt + J');
      await p.page.click('#panelModalConfirm');
      await p.page.waitForFunction(() => !document.getElementById('globalHotkeyButton').disabled);
    } finally {
      await p.close();
    }
  });

  it('reset stops capturing and saves the default', async () => {
    const p = await open({ state: settingsState({ globalHotkey: 'Ctrl+Shift+K' }) });
    try {
      await capture(p);
      await p.page.click('#resetHotkeyButton');
      await p.page.waitForFunction(() => window.__host.calls.some((c) => c.method === 'SetGlobalHotkey'));
      assert.deepEqual(await callsOf(p, 'SetGlobalHotkey'), [['Ctrl+Alt+Space']]);
    } finally {
      await p.close();
    }
  });
});

describe('desktop icons and autostart', () => {
  it('labels follow the state, with the Linux wording for autostart', async () => {
    const p = await open({ platform: 'linux', locale: 'en-US', methods: { GetSystemLocale: { result: 'en-US' } },
      state: settingsState({ desktopIconsHidden: true, autoStartEnabled: false }) });
    try {
      const labels = () => p.page.evaluate(() => [document.getElementById('toggleDesktopButton').textContent, document.getElementById('autoStartButton').textContent]);
      assert.deepEqual(await labels(), ['Restore desktop icons', 'Enable start when you log in']);
      await p.page.click('#autoStartButton');
      await p.page.waitForFunction(() => document.getElementById('autoStartButton').textContent === 'Disable start when you log in');
      await p.page.click('#toggleDesktopButton');
      await p.page.waitForFunction(() => document.getElementById('toggleDesktopButton').textContent === 'Hide desktop icons');
      assert.deepEqual((await p.calls()).filter((m) => m.startsWith('Toggle')), ['ToggleAutoStart', 'ToggleDesktopIcons']);
      await p.emit(settingsState({ desktopIconsHidden: true, autoStartEnabled: true }));
      assert.deepEqual(await labels(), ['Restore desktop icons', 'Disable start when you log in']);

      // By keyboard: the button is busy during the call and has the focus back after it.
      await p.page.focus('#autoStartButton');
      await p.page.keyboard.press('Space');
      await p.page.waitForFunction(() => window.__host.calls.filter((c) => c.method === 'ToggleAutoStart').length === 2);
      await p.page.waitForFunction(() => !document.getElementById('autoStartButton').disabled);
      assert.equal(await p.page.evaluate(() => document.activeElement && document.activeElement.id), 'autoStartButton');
    } finally {
      await p.close();
    }
  });

  it('a session whose hotkey reaches only our windows says how to bind the command instead', async () => {
    for (const [locale, words] of [['en-US', 'calventactl expand'], ['zh-CN', 'calventactl expand']]) {
      const p = await open({ platform: 'linux', locale, methods: { GetSystemLocale: { result: locale } },
        state: settingsState({ globalHotkeyOwnWindowsOnly: true }) });
      try {
        const seen = () => p.page.evaluate(() => {
          const note = document.getElementById('globalHotkeyNote');
          return [note.hidden, note.textContent, note.getBoundingClientRect().height > 0];
        });
        const [hidden, text, drawn] = await seen();
        assert.equal(hidden, false, locale);
        assert.ok(text.includes(words) && text.includes('Wayland'), `${locale}: ${text}`);
        assert.ok(drawn, `${locale}: the note takes no room`);
        // A session where the key is heard everywhere needs no note.
        await p.emit(settingsState({}));
        assert.equal((await seen())[0], true, locale);
      } finally {
        await p.close();
      }
    }
  });

  it('a desktop whose icons cannot be switched says why and offers no toggle', async () => {
    const p = await open({ platform: 'linux', locale: 'en-US', methods: { GetSystemLocale: { result: 'en-US' } },
      state: settingsState({ desktopIconsHidden: false, desktopIconsNote: 'not supported on this desktop' }) });
    try {
      const seen = () => p.page.evaluate(() => {
        const note = document.getElementById('desktopIconsNote');
        return [document.getElementById('toggleDesktopButton').disabled, note.hidden, note.textContent];
      });
      assert.deepEqual(await seen(), [true, false, 'Desktop icons: not supported on this desktop']);
      await p.page.click('#toggleDesktopButton', { force: true });
      assert.deepEqual((await p.calls()).filter((m) => m === 'ToggleDesktopIcons'), []);
      // Switchable again (the desktop came back): the note goes, the toggle returns.
      await p.emit(settingsState({ desktopIconsHidden: false }));
      assert.deepEqual(await seen(), [false, true, '']);
    } finally {
      await p.close();
    }
  });
});
