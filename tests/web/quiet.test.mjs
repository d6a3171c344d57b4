// A hidden window runs nothing: with the shipped bundle, once the page is
// hidden no timer, interval or animation frame stays scheduled and no
// animation runs, in every view; shown again, the panel's clock redraws the
// current time at once and aims one timer at the next minute.
//
// A probe installed before any page script counts the page's timers; the
// page is hidden the way the web view does it when the shell hides its
// window: document.visibilityState turns "hidden" and visibilitychange fires.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, sleep } from './lib/harness.mjs';
import { syntheticInventory } from './lib/inventory.mjs';

const env = useBrowser({ before, after });

function installQuietProbe() {
  const live = new Map();  // id -> what scheduled it
  let scheduledWhileHidden = [];
  let visibility = 'visible';
  const native = {
    setTimeout: window.setTimeout.bind(window),
    clearTimeout: window.clearTimeout.bind(window),
    setInterval: window.setInterval.bind(window),
    clearInterval: window.clearInterval.bind(window),
    requestAnimationFrame: window.requestAnimationFrame.bind(window),
    cancelAnimationFrame: window.cancelAnimationFrame.bind(window)
  };
  const note = (key, kind, delay) => {
    const entry = { kind, delay: Number(delay) || 0, site: (new Error().stack || '').split('\n').slice(2, 4).join(' | ') };
    live.set(key, entry);
    if (visibility === 'hidden') scheduledWhileHidden.push(entry);
  };
  window.setTimeout = function (fn, delay, ...args) {
    const id = native.setTimeout(function () {
      live.delete('t' + id);
      if (typeof fn === 'function') fn.apply(this, args);
    }, delay);
    note('t' + id, 'timeout', delay);
    return id;
  };
  window.setInterval = function (fn, delay, ...args) {
    const id = native.setInterval(fn, delay, ...args);
    note('t' + id, 'interval', delay);
    return id;
  };
  // Timeouts and intervals share one id space and either call clears both.
  window.clearTimeout = function (id) { live.delete('t' + id); native.clearTimeout(id); };
  window.clearInterval = function (id) { live.delete('t' + id); native.clearInterval(id); };
  window.requestAnimationFrame = function (fn) {
    const id = native.requestAnimationFrame((time) => {
      live.delete('r' + id);
      fn(time);
    });
    note('r' + id, 'animation frame', 0);
    return id;
  };
  window.cancelAnimationFrame = function (id) { live.delete('r' + id); native.cancelAnimationFrame(id); };

  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => visibility });
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => visibility === 'hidden' });
  const setVisibility = (value) => {
    visibility = value;
    if (value === 'hidden') scheduledWhileHidden = [];
    document.dispatchEvent(new Event('visibilitychange'));
  };
  window.__quiet = {
    hide: () => setVisibility('hidden'),
    show: () => setVisibility('visible'),
    live: () => Array.from(live.values()),
    scheduledWhileHidden: () => scheduledWhileHidden.slice(),
    running: () => document.getAnimations().filter((a) => a.playState === 'running')
      .map((a) => a.animationName || a.transitionProperty || a.constructor.name)
  };
}

const items = syntheticInventory();

const VIEWS = [
  { name: 'the orb', viewMode: 'orb', clockTimers: 0 },
  { name: 'the panel', viewMode: 'panel', clockTimers: 1 },
  { name: 'the settings window', viewMode: 'settings', clockTimers: 0 }
];

describe('a hidden page', () => {
  for (const view of VIEWS) {
    it(`runs no timer and no animation while hidden in ${view.name}, and re-syncs when shown`, async () => {
      const state = baseState({ viewMode: view.viewMode, desktop: { ready: true, items } });
      const p = await openPage(env, { state, bundle: 'built', platform: 'linux', waitForStart: false, initScript: installQuietProbe });
      try {
        await p.page.waitForFunction((mode) => document.getElementById('panel').classList.contains('panel--' + mode), view.viewMode);
        // Some use first: the pointer crosses the window, a moment passes.
        await p.page.mouse.move(400, 200);
        await p.page.mouse.move(5, 5);
        await sleep(400);
        const clockTimers = (list) => list.filter((t) => t.kind === 'timeout' && t.delay > 1000 && t.delay <= 60025);
        assert.equal(clockTimers(await p.page.evaluate(() => window.__quiet.live())).length, view.clockTimers,
          'the clock runs only while the panel shows');

        await p.page.evaluate(() => { document.getElementById('sidebarClock').textContent = 'stale'; });
        await p.page.evaluate(() => window.__quiet.hide());
        await sleep(300);  // a reply already on its way may still land
        assert.deepEqual(await p.page.evaluate(() => window.__quiet.live()), [], 'nothing scheduled while hidden');
        await sleep(1200);
        const hidden = await p.page.evaluate(() => ({
          live: window.__quiet.live(),
          running: window.__quiet.running(),
          clock: document.getElementById('sidebarClock').textContent
        }));
        assert.deepEqual(hidden.live, []);
        assert.deepEqual(hidden.running, [], 'no animation runs while hidden');
        assert.equal(hidden.clock, 'stale', 'the hidden clock is not redrawn');

        await p.page.evaluate(() => window.__quiet.show());
        const shown = await p.page.evaluate(() => ({
          live: window.__quiet.live(),
          clock: document.getElementById('sidebarClock').textContent,
          now: new Date()
        }));
        assert.equal(clockTimers(shown.live).length, view.clockTimers);
        if (view.clockTimers) {
          assert.match(shown.clock, /^\d{2}:\d{2}$/, 'the clock redraws the moment the panel shows');
        } else {
          assert.equal(shown.clock, 'stale', 'a clock nobody sees is left alone');
        }
        assert.deepEqual(p.pageErrors, []);
      } finally {
        await p.close();
      }
    });
  }

  it('schedules nothing while hidden even when a state arrives', async () => {
    const state = baseState({ viewMode: 'panel', desktop: { ready: true, items } });
    const p = await openPage(env, { state, bundle: 'built', platform: 'linux', waitForStart: false, initScript: installQuietProbe });
    try {
      await p.page.waitForFunction(() => document.getElementById('panel').classList.contains('panel--panel'));
      await sleep(300);
      await p.page.evaluate(() => window.__quiet.hide());
      // The shell collapses a hidden panel to the orb and keeps pushing states.
      await p.emit(baseState({ viewMode: 'orb', desktop: { ready: true, items: items.slice(1) } }));
      await p.emit(baseState({ viewMode: 'panel', desktop: { ready: true, items } }));
      await sleep(400);
      const hidden = await p.page.evaluate(() => ({ live: window.__quiet.live(), running: window.__quiet.running() }));
      assert.deepEqual(hidden.live.filter((t) => t.kind !== 'timeout' || t.delay > 0), [],
        'no timer waits on a hidden page');
      await sleep(800);
      assert.deepEqual(await p.page.evaluate(() => window.__quiet.live()), []);
      assert.deepEqual(hidden.running, []);
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });
});
