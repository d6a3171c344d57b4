// The covered panel behind the search follows the query once typing pauses:
// a burst of keys rebuilds it once, closing the search rebuilds it at once.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createTrailingTask } from '../../../frontend/src/views/items/trailing-task.js';

function fakeTimers() {
  let next = 1;
  const live = new Map();
  return {
    setTimer: (fn, ms) => { live.set(next, { fn, ms }); return next++; },
    clearTimer: (id) => { live.delete(id); },
    fireAll() { const due = [...live.values()]; live.clear(); for (const t of due) t.fn(); },
    count: () => live.size,
    delays: () => [...live.values()].map((t) => t.ms)
  };
}

describe('a trailing task', () => {
  it('runs once after a burst, and never while requests keep coming', () => {
    const timers = fakeTimers();
    let runs = 0;
    const task = createTrailingTask(() => { runs += 1; }, { delay: 150, ...timers });
    for (let i = 0; i < 5; i += 1) task.schedule();
    assert.equal(timers.count(), 1, 'one timer however many keys');
    assert.deepEqual(timers.delays(), [150]);
    assert.equal(runs, 0);
    timers.fireAll();
    assert.equal(runs, 1);
    assert.equal(task.pending(), false);
  });

  it('flush runs a pending task at once and only once; cancel drops it', () => {
    const cases = [
      { name: 'flush with one pending', steps: ['schedule', 'flush'], runs: 1 },
      { name: 'flush twice', steps: ['schedule', 'flush', 'flush'], runs: 1 },
      { name: 'flush with none pending', steps: ['flush'], runs: 0 },
      { name: 'cancel then flush', steps: ['schedule', 'cancel', 'flush'], runs: 0 },
      { name: 'schedule after a flush', steps: ['schedule', 'flush', 'schedule', 'flush'], runs: 2 }
    ];
    for (const c of cases) {
      const timers = fakeTimers();
      let runs = 0;
      const task = createTrailingTask(() => { runs += 1; }, timers);
      for (const step of c.steps) task[step]();
      assert.equal(runs, c.runs, c.name);
      assert.equal(timers.count(), 0, c.name + ': no timer left behind');
      timers.fireAll();
      assert.equal(runs, c.runs, c.name + ': nothing runs later');
    }
  });
});
