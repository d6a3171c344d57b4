// The state queue and the steps that apply a state, as modules.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createStateQueue, latestState, onState, updateState } from '../../../frontend/src/state.js';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

function quietLog() {
  const errors = [];
  return { errors, log: { error: (...args) => errors.push(args.map(String).join(' ')) } };
}

describe('state queue', () => {
  it('holds states until ready has settled, then applies them in arrival order', async () => {
    const gate = deferred();
    const applied = [];
    const push = createStateQueue(() => gate.promise, (s) => applied.push(s));
    const first = push('a');
    push('b');
    const last = push('c');
    await new Promise((r) => setTimeout(r, 5));
    assert.deepEqual(applied, []);
    gate.resolve();
    await last;
    await first;
    assert.deepEqual(applied, ['a', 'b', 'c']);
  });

  it('still applies states when ready fails, and logs it once per state', async () => {
    const { errors, log } = quietLog();
    const applied = [];
    const push = createStateQueue(() => Promise.reject(new Error('no folders')), (s) => applied.push(s),
      { log, readyFailed: 'Loading app folders failed:' });
    push(1);
    await push(2);
    assert.deepEqual(applied, [1, 2]);
    assert.deepEqual(errors, ['Loading app folders failed: Error: no folders', 'Loading app folders failed: Error: no folders']);
  });

  it('keeps going after a state that fails to apply', async () => {
    const { errors, log } = quietLog();
    const applied = [];
    const push = createStateQueue(() => undefined, (s) => {
      if (s === 'bad') throw new Error('broken');
      applied.push(s);
    }, { log });
    push('a');
    push('bad');
    await push('c');
    assert.deepEqual(applied, ['a', 'c']);
    assert.deepEqual(errors, ['Applying state failed: Error: broken']);
  });

  it('waits for a slow ready once per state without reordering', async () => {
    const gates = [deferred(), deferred()];
    let call = 0;
    const applied = [];
    const push = createStateQueue(() => gates[Math.min(call++, 1)].promise, (s) => applied.push(s));
    push('x');
    const second = push('y');
    gates[1].resolve();
    await new Promise((r) => setTimeout(r, 5));
    assert.deepEqual(applied, []);
    gates[0].resolve();
    await second;
    assert.deepEqual(applied, ['x', 'y']);
  });
});

describe('applying a state', () => {
  it('runs the steps in order, isolates guarded ones, stops at an unguarded failure, ignores non-objects', async (t) => {
    const errors = t.mock.method(console, 'error', () => {});
    const seen = [];
    onState('frame', (s) => { if (s.breakFrame) throw new Error('frame'); seen.push('frame'); }, { guarded: false });
    onState('one', (s) => { if (s.breakOne) throw new Error('one'); seen.push('one'); });
    onState('two', () => { seen.push('two'); });

    updateState({});
    assert.deepEqual(seen.splice(0), ['frame', 'one', 'two']);

    updateState({ breakOne: true });
    assert.deepEqual(seen.splice(0), ['frame', 'two']);
    assert.equal(errors.mock.calls.length, 1);
    assert.equal(errors.mock.calls[0].arguments[0], 'Applying state failed at one:');

    assert.throws(() => updateState({ breakFrame: true }), /frame/);
    assert.deepEqual(seen.splice(0), []);

    for (const value of [null, undefined, 'state', 42]) updateState(value);
    assert.deepEqual(seen, []);
  });
});

describe('numbered states', () => {
  it('drops a state older than the one shown, through the queue as well', async () => {
    const applied = [];
    const push = createStateQueue(() => undefined, (s) => { if (updateState(s)) applied.push(s.seq); });
    push({ seq: 5 });
    push({ seq: 4 });      // older: dropped
    push({ seq: 5 });      // as new: shown again (an answer built after push 5)
    push({ noSeq: true }); // unnumbered: never older
    await push({ seq: 7 });
    await push({ seq: 6 });
    assert.deepEqual(applied, [5, 5, undefined, 7]);
    assert.equal(latestState.seq, 7);
    assert.equal(updateState({ seq: 2 }), false);
    assert.equal(latestState.seq, 7);
  });
});
