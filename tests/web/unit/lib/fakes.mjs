// Fakes for the page's pure modules: storage with a quota, a host whose
// calls settle when the test says so, texts from the recorded dictionaries.
import fs from 'node:fs';
import path from 'node:path';
import { fileURIFromPath } from '../../../../frontend/src/views/shared/paths.js';
import { formatText } from '../../../../frontend/src/i18n/index.js';

const here = path.dirname(new URL(import.meta.url).pathname);
const TEXTS = JSON.parse(fs.readFileSync(path.join(here, '..', '..', 'fixtures', 'texts.json'), 'utf8'));

export function translator(locale = 'en-US') {
  const index = locale.startsWith('zh') ? 0 : 1;
  return (key, params) => formatText(TEXTS[key] ? TEXTS[key][index] : key, params, locale);
}

// quota: the largest total of key and value lengths it accepts.
export function memoryStorage(initial = {}, { quota = Infinity } = {}) {
  const data = new Map(Object.entries(initial));
  const size = () => [...data].reduce((n, [k, v]) => n + k.length + v.length, 0);
  return {
    data,
    writes: 0,
    getItem: (key) => (data.has(key) ? data.get(key) : null),
    setItem(key, value) {
      const old = data.get(key);
      data.set(key, String(value));
      if (size() > quota) {
        if (old === undefined) data.delete(key); else data.set(key, old);
        const err = new Error('The quota has been exceeded.');
        err.name = 'QuotaExceededError';
        throw err;
      }
      this.writes += 1;
    },
    removeItem: (key) => { data.delete(key); }
  };
}

// methods: { Name: value | (args) => value | Error }. With manual: true every
// call waits in host.pending until the test settles it.
export function fakeHost(methods = {}, { manual = false } = {}) {
  const host = {
    calls: [],
    pending: [],
    has: (method) => Object.prototype.hasOwnProperty.call(methods, method),
    call(method, ...args) {
      const copy = JSON.parse(JSON.stringify(args));
      host.calls.push({ method, args: copy });
      if (!host.has(method)) return Promise.reject(new Error('method is not bound: ' + method));
      const answer = () => {
        const spec = methods[method];
        const value = typeof spec === 'function' ? spec(...copy) : spec;
        if (value instanceof Error) throw value;
        return value === undefined ? null : JSON.parse(JSON.stringify(value));
      };
      if (!manual) return Promise.resolve().then(answer);
      return new Promise((resolve, reject) => host.pending.push({ method, args: copy, resolve, reject, answer }));
    },
    // Settles the pending call at index (default the first).
    settle(index = 0, error = null) {
      const [call] = host.pending.splice(index, 1);
      if (!call) throw new Error('no pending call');
      if (error) call.reject(error);
      else {
        try { call.resolve(call.answer()); } catch (err) { call.reject(err); }
      }
    },
    callsOf: (method) => host.calls.filter((c) => c.method === method)
  };
  return host;
}

export const silentLog = { error() {}, warn() {}, log() {} };

export function recordingLog() {
  const lines = [];
  return { lines, error: (...a) => lines.push(a.map(String).join(' ')), warn() {}, log() {} };
}

export function app(name, filePath, extra = {}) {
  return Object.assign({
    id: filePath, name, path: filePath, pathURI: fileURIFromPath(filePath), source: 'start_pinned',
    kind: 'shortcut', category: 'application', extension: path.extname(filePath).toLowerCase(),
    isDirectory: false, modifiedUnix: 1, iconDataURI: 'data:image/png;base64,' + Buffer.from(name).toString('base64')
  }, extra);
}

export const flush = () => new Promise((resolve) => setImmediate(resolve));

export function fakeClock(start = 1700000000000) {
  let now = start;
  const clock = () => now;
  clock.advance = (ms) => { now += ms; };
  clock.set = (value) => { now = value; };
  return clock;
}
