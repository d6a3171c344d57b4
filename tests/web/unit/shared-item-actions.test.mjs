import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createItemOpener, explainOpenFailure, openFailureKind } from '../../../frontend/src/views/shared/open-item.js';
import { deleteDesktopItemWithConfirm } from '../../../frontend/src/views/shared/delete-item.js';
import { fakeHost, flush, recordingLog, translator } from './lib/fakes.mjs';

describe('openDesktopItem', () => {
  it('asks the host to open the path', async () => {
    const host = fakeHost({ OpenDesktopItem: null });
    const open = createItemOpener({ call: host.call, log: recordingLog() });
    assert.equal(await open('/d/a b.txt'), true);
    assert.deepEqual(host.calls, [{ method: 'OpenDesktopItem', args: ['/d/a b.txt'] }]);
  });

  it('logs a rejection and shows nothing', async () => {
    const log = recordingLog();
    const host = fakeHost({ OpenDesktopItem: new Error('no handler') });
    const open = createItemOpener({ call: host.call, log });
    assert.equal(await open('/d/x'), false);
    assert.equal(log.lines.length, 1);
    assert.match(log.lines[0], /OpenDesktopItem failed:.*no handler/);
  });

  it('sends nothing for an item without a path', async () => {
    const host = fakeHost({ OpenDesktopItem: null });
    const open = createItemOpener({ call: host.call, log: recordingLog() });
    assert.equal(await open(''), false);
    assert.equal(await open(undefined), false);
    assert.equal(host.calls.length, 0);
  });
});

describe('a failed open', () => {
  const NO_APP = 'open desktop item: open path failed: no application can open this file (No application is registered as handling this file)';

  it('tells the kinds apart by the host\'s fixed words, never its translated cause', () => {
    const cases = [
      [new Error(NO_APP), 'noApp'],
      [NO_APP.replace('(No application is registered as handling this file)', '(没有注册能处理此文件的应用程序)'), 'noApp'],
      [new Error('open path failed: Unable to find terminal required for application'), 'failed'],
      [new Error('open path failed: launcher "/d/x.desktop" is not marked as trusted (executable)'), 'failed'],
      [null, 'failed']
    ];
    for (const [err, kind] of cases) assert.equal(openFailureKind(err), kind, String(err));
  });

  it('reaches onFailure with the path and the error, after the log line', async () => {
    const seen = [];
    const err = new Error(NO_APP);
    const host = fakeHost({ OpenDesktopItem: err });
    const log = recordingLog();
    const open = createItemOpener({ call: host.call, log, onFailure: (path, e) => seen.push([path, e]) });
    assert.equal(await open('/d/blob.bin'), false);
    assert.deepEqual(seen, [['/d/blob.bin', err]]);
    assert.equal(log.lines.length, 1);
  });

  const cases = [
    { name: 'no application, English, shown', locale: 'en-US', err: NO_APP, confirm: true, result: 'shown',
      message: 'No application on this computer can open "blob.bin". You can show it in its folder instead.' },
    { name: 'no application, Chinese, dismissed', locale: 'zh-CN', err: NO_APP, confirm: false, result: 'dismissed',
      message: '这台电脑上没有能打开「blob.bin」的应用。可以改为在文件夹中显示它。' },
    { name: 'another failure, English, show refused', locale: 'en-US', err: 'open path failed: boom', confirm: true,
      show: new Error('show in folder: nope'), result: 'failed',
      message: '"blob.bin" could not be opened. You can show it in its folder instead.' }
  ];
  for (const c of cases) {
    it(`says it in the page's words and offers the folder: ${c.name}`, async () => {
      const host = fakeHost({ ShowDesktopItemInFolder: c.show || null });
      const shown = [];
      const deps = {
        t: translator(c.locale),
        log: recordingLog(),
        call: host.call,
        confirm: (title, message, options) => { shown.push({ title, message, options }); return Promise.resolve(c.confirm); },
        alert: (title, message) => { shown.push({ title, message }); return Promise.resolve(); }
      };
      assert.equal(await explainOpenFailure('/home/u/Desktop/blob.bin', c.err, deps), c.result);
      assert.equal(shown[0].message, c.message);
      assert.doesNotMatch(shown[0].message, /No application is registered|open path failed|\//);
      assert.equal(shown[0].options.confirmLabel, c.locale === 'zh-CN' ? '在文件夹中显示' : 'Show in folder');
      assert.deepEqual(host.calls, c.confirm ? [{ method: 'ShowDesktopItemInFolder', args: ['/home/u/Desktop/blob.bin'] }] : []);
      assert.equal(shown.length, c.result === 'failed' ? 2 : 1, 'a refused show is said too');
    });
  }
});

// A recording of the dialogs and the folder removal around a delete.
function deleteEnv({ confirm = true, methods = { DeleteDesktopItem: null }, manual = false } = {}) {
  const host = fakeHost(methods, { manual });
  const env = {
    host,
    events: [],
    log: recordingLog(),
    t: translator('en-US'),
    confirm: (title, message, options) => {
      env.events.push({ confirm: { title, message, options } });
      return Promise.resolve(confirm);
    },
    alert: (title, message) => {
      env.events.push({ alert: { title, message } });
      return new Promise(() => {}); // the user never closes it: the flow must not wait
    },
    has: host.has,
    call: (...args) => {
      env.events.push({ call: args });
      return host.call(...args);
    },
    removeFromFolders: (path) => {
      env.events.push({ removed: path });
    }
  };
  return env;
}

describe('delete with confirmation', () => {
  const item = { name: 'Tool.desktop', path: '/home/u/Desktop/Tool.desktop' };

  it('asks first, in the danger look, naming the item', async () => {
    const env = deleteEnv({ confirm: false });
    assert.equal(await deleteDesktopItemWithConfirm(item, env), 'cancelled');
    const { title, message, options } = env.events[0].confirm;
    assert.equal(title, 'Delete item');
    assert.ok(message.includes('"Tool.desktop"'), message);
    assert.equal(options.danger, true);
    assert.equal(options.confirmLabel, env.t('dialog.deleteItem.confirm'));
    assert.equal(env.events.length, 1, 'a cancelled delete neither calls the host nor touches the folders');
  });

  it('names the path when the item has no name', async () => {
    const env = deleteEnv({ confirm: false });
    await deleteDesktopItemWithConfirm({ name: '', path: '/d/unnamed' }, env);
    assert.ok(env.events[0].confirm.message.includes('"/d/unnamed"'));
  });

  it('removes the item from the folders only after the host deleted it', async () => {
    const env = deleteEnv();
    assert.equal(await deleteDesktopItemWithConfirm(item, env), 'deleted');
    assert.deepEqual(env.events.slice(1), [
      { call: ['DeleteDesktopItem', item.path] },
      { removed: item.path }
    ]);
  });

  it('a refused delete keeps the folders and shows the error text without waiting for the alert', async () => {
    const env = deleteEnv({ methods: { DeleteDesktopItem: new Error('no trash on this mount: /media/usb') } });
    assert.equal(await deleteDesktopItemWithConfirm(item, env), 'failed');
    assert.deepEqual(env.events.slice(1), [
      { call: ['DeleteDesktopItem', item.path] },
      { alert: { title: 'Delete failed', message: 'no trash on this mount: /media/usb' } }
    ]);
    assert.ok(env.log.lines.some((l) => l.startsWith('DeleteDesktopItem failed:')));
  });

  it('a rejection with a plain text is shown as that text', async () => {
    const env = deleteEnv();
    env.call = () => Promise.reject('permission denied');
    await deleteDesktopItemWithConfirm(item, env);
    assert.deepEqual(env.events.at(-1), { alert: { title: 'Delete failed', message: 'permission denied' } });
  });

  it('without the binding: logged, nothing removed', async () => {
    const env = deleteEnv({ methods: {} });
    assert.equal(await deleteDesktopItemWithConfirm(item, env), 'unavailable');
    assert.equal(env.events.length, 1);
    assert.deepEqual(env.log.lines, ['DeleteDesktopItem binding is not available']);
  });

  it('the folders stay while the host is still deleting', async () => {
    const env = deleteEnv({ manual: true });
    const flow = deleteDesktopItemWithConfirm(item, env);
    await flush();
    assert.equal(env.events.filter((e) => e.removed).length, 0);
    env.host.settle();
    assert.equal(await flow, 'deleted');
    assert.equal(env.events.filter((e) => e.removed).length, 1);
  });

  it('ignores items without a path', async () => {
    const env = deleteEnv();
    assert.equal(await deleteDesktopItemWithConfirm({ name: 'x' }, env), 'ignored');
    assert.equal(env.events.length, 0);
  });
});
