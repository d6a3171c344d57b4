import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createItemDragOut, createRenderGate, DRAG_SUPPRESS_MS } from '../../../frontend/src/views/items/drag-out.js';
import { attachDragReset } from '../../../frontend/src/views/shared/drag-session.js';
import { createDragSession } from '../../../frontend/src/views/shared/drag-session.js';
import { createActivationGuard } from '../../../frontend/src/views/shared/activation.js';
import { makeItem } from '../lib/inventory.mjs';
import { fakeClock, recordingLog } from './lib/fakes.mjs';

function element() {
  const classes = new Set();
  return {
    classes,
    classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) }
  };
}

function dragEvent() {
  const data = [];
  return {
    data,
    defaultPrevented: false,
    preventDefault() { this.defaultPrevented = true; },
    dataTransfer: { effectAllowed: 'all', setData: (type, value) => data.push([type, value]) }
  };
}

function setup() {
  const clock = fakeClock(1000);
  const told = [];
  const session = createDragSession({ setDraggingOut: (v) => { told.push(v); }, log: recordingLog() });
  const guard = createActivationGuard(clock);
  const root = element();
  const dragOut = createItemDragOut({ session, guard, root });
  return { clock, told, session, guard, root, dragOut };
}

describe('item drag-out', () => {
  const item = makeItem('Report.pdf', { category: 'document' });

  it('offers a copy of the file URI and path, marks root and card, tells the host', () => {
    const s = setup();
    const card = element();
    const event = dragEvent();
    s.dragOut.start(event, item, card);
    assert.equal(event.dataTransfer.effectAllowed, 'copy');
    assert.deepEqual(event.data.slice(0, 2), [['text/uri-list', item.pathURI], ['text/plain', item.path]]);
    assert.ok(s.root.classes.has('panel--dragging'));
    assert.ok(card.classes.has('desktop-item--dragging'));
    assert.deepEqual(s.told, [true]);
    assert.equal(s.guard.shouldSuppressActivate(), true);
    s.clock.advance(10000);
    assert.equal(s.guard.shouldSuppressActivate(), true, 'suppressed for the whole drag');
    s.dragOut.end();
    assert.deepEqual(s.told, [true, false]);
    assert.ok(!s.root.classes.has('panel--dragging'));
    assert.ok(!card.classes.has('desktop-item--dragging'));
    s.clock.advance(DRAG_SUPPRESS_MS - 1);
    assert.equal(s.guard.shouldSuppressActivate(), true, 'a click right after the drag is ignored');
    s.clock.advance(1);
    assert.equal(s.guard.shouldSuppressActivate(), false);
  });

  it('refuses to drag an item without a path', () => {
    const s = setup();
    const event = dragEvent();
    assert.equal(s.dragOut.start(event, { name: 'x' }, element()), false);
    assert.ok(event.defaultPrevented);
    assert.deepEqual(s.told, []);
  });

  it('a type the engine refuses does not stop the drag', () => {
    const s = setup();
    const event = dragEvent();
    event.dataTransfer.setData = (type, value) => {
      if (type === 'DownloadURL') throw new Error('unsupported');
      event.data.push([type, value]);
    };
    s.dragOut.start(event, item, element());
    assert.equal(event.data.length, 2);
    assert.ok(s.session.isActive());
  });
});

describe('nothing sticks after a drag', () => {
  function win() {
    const target = new EventTarget();
    target.setTimeout = (fn, ms) => setTimeout(fn, ms);
    return target;
  }
  const pointer = (type, buttons) => Object.assign(new Event(type), { buttons });

  it('a state arriving mid-drag waits, and the last one renders once at the end', () => {
    const s = setup();
    const rendered = [];
    const render = createRenderGate(s.session, (items) => rendered.push(items));
    render(['a']);
    s.dragOut.start(dragEvent(), makeItem('x.txt'), element());
    assert.equal(render(['b']), false);
    render(['c']);
    assert.deepEqual(rendered, [['a']], 'the dragged card is not rebuilt during the drag');
    s.dragOut.end();
    assert.deepEqual(rendered, [['a'], ['c']]);
    render(['d']);
    assert.deepEqual(rendered.at(-1), ['d']);
  });

  for (const [name, fire, ends] of [
    ['a window-level dragend', (w) => w.dispatchEvent(new Event('dragend')), true],
    ['a window-level drop', (w) => w.dispatchEvent(new Event('drop')), true],
    ['the next pointer press', (w) => w.dispatchEvent(pointer('pointerdown', 1)), true],
    ['a pointer move with no button held', (w) => w.dispatchEvent(pointer('pointermove', 0)), true],
    ['not a move with the button still held', (w) => w.dispatchEvent(pointer('pointermove', 1)), false]
  ]) {
    it(`${ends ? 'ends on' : 'does not end on'} ${name}`, async () => {
      const s = setup();
      const w = win();
      attachDragReset(w, s.session);
      const rendered = [];
      const render = createRenderGate(s.session, (items) => rendered.push(items));
      const card = element();
      s.dragOut.start(dragEvent(), makeItem('x.txt'), card);
      render(['late state']);
      fire(w);
      await new Promise((r) => setTimeout(r, 5));
      assert.equal(s.session.isActive(), !ends);
      if (ends) {
        assert.deepEqual(s.told, [true, false]);
        assert.ok(!s.root.classes.has('panel--dragging'));
        assert.deepEqual(rendered, [['late state']]);
        s.clock.advance(DRAG_SUPPRESS_MS);
        assert.equal(s.guard.shouldSuppressActivate(), false, 'clicks work again');
      } else {
        assert.deepEqual(rendered, []);
      }
    });
  }

  it('the card\'s own dragend and the window\'s end the session once', async () => {
    const s = setup();
    const w = win();
    attachDragReset(w, s.session);
    s.dragOut.start(dragEvent(), makeItem('x.txt'), element());
    w.dispatchEvent(new Event('dragend'));
    s.dragOut.end();
    await new Promise((r) => setTimeout(r, 5));
    assert.deepEqual(s.told, [true, false]);
  });
});
