// The calventaHost bridge, injected into the page before any page script:
// calls to bound methods, events to listeners (with parts of them rebuilt
// from what changed), and the first-frame report. The host fills in the
// upper-case placeholders (the web view's message port, the method names,
// whether rebuilt parts are reported, the platform's name) before injection;
// each backend embeds this one file in its executable. The port's
// postMessage(text) must return a promise of the reply text.
(() => {
  'use strict';
  if (window.calventaHost) return;
  const port = __PORT__;
  const methods = new Set(__METHODS__);
  const listeners = new Map();
  let nextId = 1;
  function call(method, ...args) {
    let envelope;
    try {
      envelope = JSON.stringify({ id: nextId++, method: String(method), args });
    } catch (e) {
      return Promise.reject('calventaHost: arguments cannot be sent: ' + e);
    }
    return port.postMessage(envelope).then((text) => {
      const reply = JSON.parse(text);
      if (reply.ok) return reply.result;
      throw String(reply.error);
    });
  }
  function has(method) { return methods.has(String(method)); }
  function on(name, fn) {
    if (typeof fn !== 'function') return () => {};
    const key = String(name);
    if (!listeners.has(key)) listeners.set(key, new Set());
    listeners.get(key).add(fn);
    return () => listeners.get(key).delete(fn);
  }
  // The host logs when a new view has first been painted (after the
  // listeners' work has settled and one more frame has passed).
  let shownView = '';
  function reportFrame(name, arg, pending) {
    if (name !== 'calventa:state' || !arg || typeof arg.viewMode !== 'string') return;
    if (arg.viewMode === shownView) return;
    const view = shownView = arg.viewMode;
    Promise.allSettled(pending).then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
      port.postMessage(JSON.stringify({ id: 0, method: '__frame', args: [view] })).catch(() => {});
    })));
  }
  // Parts of an event's argument (the inventory of the state) that the host
  // sends whole once and later only as what changed: part name -> { version,
  // value }. A part that cannot be rebuilt exactly throws, and the host then
  // sends it whole. Each event gets its own copy of the whole object.
  const parts = new Map();
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const partError = (key, why) => new Error('calventaHost: part ' + key + ' ' + why);
  function applyDelta(key, previous, delta, keyField) {
    if (!Array.isArray(previous) || !Array.isArray(delta)) throw partError(key, 'cannot be rebuilt: no list');
    const at = new Map();
    const twice = new Set();
    previous.forEach((el, i) => {
      const k = el && typeof el === 'object' ? el[keyField] : undefined;
      if (typeof k !== 'string') return;
      if (at.has(k)) twice.add(k); else at.set(k, i);
    });
    const out = [];
    for (const entry of delta) {
      if (entry && typeof entry === 'object' && !Array.isArray(entry)) { out.push(entry); continue; }
      const [k, n] = Array.isArray(entry) ? entry : [entry, 1];
      if (typeof k !== 'string' || !at.has(k) || twice.has(k))
        throw partError(key, 'refers to an element it does not hold once: ' + JSON.stringify(k));
      const from = at.get(k);
      if (!Number.isInteger(n) || n < 1 || from + n > previous.length)
        throw partError(key, 'refers past the end of its list: ' + JSON.stringify(entry));
      for (let i = from; i < from + n; i++) out.push(previous[i]);
    }
    return out;
  }
  function rebuild(t) {
    const key = String(t.part);
    const held = parts.get(key);
    if (!own(t, 'elements') && !own(t, 'delta')) {
      if (!held || held.version !== t.version) throw partError(key, 'version ' + t.version + ' was never sent');
      return held;
    }
    const head = t.head;
    if (!head || typeof head !== 'object' || Array.isArray(head)) throw partError(key, 'has no head');
    const list = String(t.list);
    let elements = t.elements;
    if (own(t, 'delta')) {
      if (!held || held.version !== t.base)
        throw partError(key, 'changed from version ' + t.base + ', which the page does not hold');
      elements = applyDelta(key, held.value[list], t.delta, String(t.key));
    }
    if (!Array.isArray(elements)) throw partError(key, 'has no list ' + list);
    head[list] = elements;
    const rebuilt = { version: t.version, value: head };
    parts.set(key, rebuilt);
    if (__REPORT_PARTS__) {
      const report = JSON.stringify({ id: 0, method: '__part', args: [key, String(t.version), JSON.stringify(head)] });
      port.postMessage(report).catch(() => {});
    }
    return rebuilt;
  }
  function emit(name, arg, transport) {
    if (transport && arg && typeof arg === 'object') {
      arg[String(transport.part)] = structuredClone(rebuild(transport).value);
    }
    const set = listeners.get(name);
    if (!set) return 0;
    let delivered = 0;
    const pending = [];
    for (const fn of Array.from(set)) {
      try { pending.push(fn(arg)); delivered++; } catch (e) { console.error('calventaHost listener failed', e); }
    }
    reportFrame(name, arg, pending);
    return delivered;
  }
  // platform: the page's texts name this desktop's facilities (Trash, log in).
  Object.defineProperty(window, 'calventaHost', {
    value: Object.freeze({ call, has, on, platform: __PLATFORM__ }),
    writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__calventaHostEmit', {
    value: emit, writable: false, configurable: false, enumerable: false });
})();
