// The page runs all day: a hundred and more expansions and collapses, with
// the desktop changing now and then, leave it with the same DOM nodes and
// listeners as the first few did, and its script heap (after a collection)
// does not keep copies of the states it was sent.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState } from './lib/harness.mjs';
import { syntheticInventory, makeItem } from './lib/inventory.mjs';

const env = useBrowser({ before, after });
const ITEMS = syntheticInventory();

describe('expanding and collapsing many times', () => {
  it('keeps DOM nodes and listeners flat and holds no copies of old states', async () => {
    let seq = 1;
    const state = (viewMode, items = ITEMS) =>
      baseState({ viewMode, locale: 'en-US', seq: seq++, desktop: { ready: true, items } });
    const p = await openPage(env, { state: state('orb') });
    const cdp = await p.context.newCDPSession(p.page);
    const measure = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const counters = await cdp.send('Memory.getDOMCounters');
      const heap = await cdp.send('Runtime.getHeapUsage');
      return { nodes: counters.nodes, listeners: counters.jsEventListeners, documents: counters.documents, heap: heap.usedSize };
    };
    const frame = () => p.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    const cycles = async (from, to) => {
      for (let i = from; i < to; i += 1) {
        // Every tenth expansion the desktop has one more file.
        const items = i % 10 === 0 ? ITEMS.concat(makeItem('new ' + i + '.txt', { category: 'document' })) : ITEMS;
        await p.emit(state('panel', items));
        await frame();
        await p.emit(state('orb', items));
        await frame();
      }
    };
    try {
      await cycles(0, 10);
      const early = await measure();
      await cycles(10, 160);
      const late = await measure();
      assert.deepEqual(
        { nodes: late.nodes, listeners: late.listeners, documents: late.documents },
        { nodes: early.nodes, listeners: early.listeners, documents: early.documents });
      // One state of this desktop is about 100 KB of objects: keeping one per
      // push would add megabytes.
      assert.ok(late.heap - early.heap < 1.5 * 1024 * 1024,
        `script heap grew ${((late.heap - early.heap) / 1024).toFixed(0)} KB over 150 cycles`);
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });
});
