// The page host's bridge script (injected into the page by each window
// shell) rebuilding a part of an event from a whole value or from what
// changed, and refusing what it cannot rebuild exactly.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const script = readFileSync(new URL('../../../src/host/bridge.js', import.meta.url), 'utf8');

function bridge({ report = false } = {}) {
  const posted = [];
  const window = {
    webkit: { messageHandlers: { calventa: { postMessage: (text) => { posted.push(JSON.parse(text)); return Promise.resolve('{"ok":true,"result":null}'); } } } },
  };
  const context = vm.createContext({ window, structuredClone, Promise, JSON, Map, Set, Object, Array, Number, String, Error, console, requestAnimationFrame: () => 0 });
  vm.runInContext(script.replace('__PORT__', 'window.webkit.messageHandlers.calventa').replace('__METHODS__', '[]').replace('__REPORT_PARTS__', String(report)).replace('__PLATFORM__', '"linux"'), context);
  const received = [];
  window.calventaHost.on('calventa:state', (s) => received.push(s));
  const emit = (arg, transport) => window.__calventaHostEmit('calventa:state', arg, transport);
  return { emit, received, posted, last: () => received[received.length - 1] };
}

const head = (label) => ({ items: null, ready: true, label });
const el = (id, v) => ({ id, v });
const whole = (version, items, label = 'v' + version) =>
  ({ part: 'desktop', version, list: 'items', key: 'id', head: head(label), elements: items });
const change = (version, base, delta, label = 'v' + version) =>
  ({ part: 'desktop', version, base, list: 'items', key: 'id', head: head(label), delta });
const plain = (o) => JSON.parse(JSON.stringify(o));

describe('bridge parts', () => {
  it('puts a whole part into the argument with its list in place', () => {
    const b = bridge();
    assert.equal(b.emit({ viewMode: 'orb', desktop: null }, whole(1, [el('a', 1), el('b', 2)])), 1);
    assert.deepEqual(plain(b.last()), { viewMode: 'orb', desktop: { items: [el('a', 1), el('b', 2)], ready: true, label: 'v1' } });
    assert.deepEqual(Object.keys(b.last().desktop), ['items', 'ready', 'label']);
  });

  it('gives the version it holds again, as a copy each time', () => {
    const b = bridge();
    b.emit({ desktop: null }, whole(1, [el('a', 1)]));
    b.last().desktop.items[0].v = 99;  // a listener changing its copy
    b.emit({ desktop: null }, { part: 'desktop', version: 1 });
    assert.deepEqual(plain(b.last().desktop.items), [el('a', 1)]);
    assert.notEqual(b.received[0].desktop, b.received[1].desktop);
  });

  it('rebuilds from references, runs and new elements', () => {
    const b = bridge();
    b.emit({ desktop: null }, whole(1, [el('a', 1), el('b', 2), el('c', 3), el('d', 4)]));
    b.emit({ desktop: null }, change(2, 1, ['d', ['a', 2], el('x', 9), 'c'], 'later'));
    assert.deepEqual(plain(b.last().desktop), { items: [el('d', 4), el('a', 1), el('b', 2), el('x', 9), el('c', 3)], ready: true, label: 'later' });
    b.emit({ desktop: null }, change(3, 2, [['a', 3]]));
    assert.deepEqual(plain(b.last().desktop.items), [el('a', 1), el('b', 2), el('x', 9)]);
    b.emit({ desktop: null }, change(4, 3, []));  // emptied
    assert.deepEqual(plain(b.last().desktop.items), []);
  });

  const refused = [
    ['a change from a version the page does not hold', (b) => b.emit({ desktop: null }, change(3, 2, ['a'])), /does not hold/],
    ['a version the page never got', (b) => b.emit({ desktop: null }, { part: 'desktop', version: 5 }), /never sent/],
    ['an unknown key', (b) => b.emit({ desktop: null }, change(2, 1, ['zz'])), /does not hold once/],
    ['a key held twice', (b) => b.emit({ desktop: null }, change(2, 1, ['dup'])), /does not hold once/],
    ['a run past the end', (b) => b.emit({ desktop: null }, change(2, 1, [['b', 3]])), /past the end/],
    ['a run of no elements', (b) => b.emit({ desktop: null }, change(2, 1, [['a', 0]])), /past the end/],
    ['a number as an entry', (b) => b.emit({ desktop: null }, change(2, 1, [3])), /does not hold once/],
    ['a part without a head', (b) => b.emit({ desktop: null }, { ...whole(2, []), head: null }), /no head/],
    ['a whole part without a list', (b) => b.emit({ desktop: null }, { ...whole(2, []), elements: 'no' }), /no list/],
  ];
  for (const [name, send, message] of refused) {
    it('refuses ' + name + ' and keeps what it holds', () => {
      const b = bridge();
      b.emit({ desktop: null }, whole(1, [el('a', 1), el('dup', 2), el('dup', 3), el('b', 4)]));
      assert.throws(() => send(b), message);
      assert.equal(b.received.length, 1, 'no listener got a wrong state');
      b.emit({ desktop: null }, change(2, 1, [['a', 2]]));
      assert.deepEqual(plain(b.last().desktop.items), [el('a', 1), el('dup', 2)]);
    });
  }

  it('refuses changes and named versions on a new page, which holds no part', () => {
    const b = bridge();
    assert.throws(() => b.emit({ desktop: null }, change(2, 1, ['a'])), /does not hold/);
    assert.throws(() => b.emit({ desktop: null }, { part: 'desktop', version: 1 }), /never sent/);
    assert.equal(b.received.length, 0);
  });

  it('reports each rebuilt part only when asked to', async () => {
    const quiet = bridge();
    quiet.emit({ desktop: null }, whole(1, [el('a', 1)]));
    assert.deepEqual(quiet.posted, []);
    const b = bridge({ report: true });
    b.emit({ desktop: null }, whole(1, [el('a', 1)]));
    b.emit({ desktop: null }, change(2, 1, ['a', el('b', 2)]));
    assert.equal(b.posted.length, 2);
    assert.deepEqual(b.posted[1].method, '__part');
    const [name, version, text] = b.posted[1].args;
    assert.equal(name, 'desktop');
    assert.equal(version, '2');
    assert.deepEqual(JSON.parse(text), { items: [el('a', 1), el('b', 2)], ready: true, label: 'v2' });
  });
});
