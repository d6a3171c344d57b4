import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createActivationGuard, shouldSuppressActivate } from '../../../frontend/src/views/shared/activation.js';
import { createDragSession } from '../../../frontend/src/views/shared/drag-session.js';
import { fakeClock, flush, recordingLog } from './lib/fakes.mjs';

describe('activation suppression', () => {
  it('holds while dragging out and until the deadline', () => {
    assert.equal(shouldSuppressActivate({ isDraggingOut: true, suppressActivateUntil: 0 }, 5), true);
    assert.equal(shouldSuppressActivate({ isDraggingOut: false, suppressActivateUntil: 10 }, 9), true);
    assert.equal(shouldSuppressActivate({ isDraggingOut: false, suppressActivateUntil: 10 }, 10), false);
    const clock = fakeClock(1000);
    const guard = createActivationGuard(clock);
    assert.equal(guard.shouldSuppressActivate(), false);
    guard.suppressFor(250);
    clock.advance(249);
    assert.equal(guard.shouldSuppressActivate(), true);
    clock.advance(1);
    assert.equal(guard.shouldSuppressActivate(), false);
    guard.setDraggingOut(true);
    clock.advance(10000);
    assert.equal(guard.shouldSuppressActivate(), true);
  });
});

describe('drag session', () => {
  it('tells the host at start and end, once, and runs the end hooks', async () => {
    const told = [];
    const session = createDragSession({ setDraggingOut: (v) => { told.push(v); } });
    let ended = 0;
    session.begin('launcher', { path: '/a' });
    session.onEnd(() => { ended += 1; });
    assert.equal(session.active.data.path, '/a');
    session.end();
    session.end();
    assert.deepEqual(told, [true, false]);
    assert.equal(ended, 1);
    assert.equal(session.active, null);
  });

  it('a new drag first ends a stuck one', () => {
    const told = [];
    const session = createDragSession({ setDraggingOut: (v) => { told.push(v); } });
    session.begin('dialog', { path: '/a' });
    session.begin('item', { path: '/b' });
    assert.deepEqual(told, [true, false, true]);
    assert.equal(session.active.data.path, '/b');
  });

  it('logs a rejected or throwing host call and carries on', async () => {
    const log = recordingLog();
    const session = createDragSession({ setDraggingOut: () => Promise.reject(new Error('gone')), log });
    session.begin('launcher');
    session.end();
    await flush();
    assert.equal(log.lines.length, 2);
    const throwing = createDragSession({ setDraggingOut: () => { throw new Error('no'); }, log });
    throwing.begin('launcher');
    assert.ok(throwing.isActive());
  });
});
