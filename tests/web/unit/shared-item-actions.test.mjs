import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createItemOpener } from '../../../frontend/src/views/shared/open-item.js';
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
