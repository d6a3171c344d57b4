import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BOUNDARY_SLACK_MS, createMinuteClock, msToNextMinute } from '../../../frontend/src/views/sidebar/minute-clock.js';
import { formatClockTime, formatSidebarDate } from '../../../frontend/src/views/sidebar/time-format.js';

// A controlled clock with timers that fire when the test moves time.
function fakeTimers(start) {
  let now = start;
  let nextId = 1;
  const timers = new Map();
  return {
    now: () => now,
    setTimer(fn, ms) {
      const id = nextId++;
      timers.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimer(id) { timers.delete(id); },
    get count() { return timers.size; },
    // Moves to `to`, firing due timers in order.
    runTo(to) {
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= to).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = to;
    }
  };
}

const at = (h, m, s = 0, ms = 0) => new Date(2026, 2, 28, h, m, s, ms).getTime();

function shownClock(timers) {
  const shown = [];
  const clock = createMinuteClock({
    onTick: (date) => shown.push(formatClockTime(date, 'en-GB')),
    now: timers.now, setTimer: timers.setTimer, clearTimer: timers.clearTimer
  });
  return { clock, shown };
}

describe('minute clock', () => {
  it('aims at the next minute boundary', () => {
    assert.equal(msToNextMinute(at(9, 41, 30)), 30000);
    assert.equal(msToNextMinute(at(9, 41, 59, 999)), 1);
    assert.equal(msToNextMinute(at(9, 41, 0)), 60000);
  });

  it('turns at the minute boundary, not a minute after the page started', () => {
    const timers = fakeTimers(at(9, 41, 50));
    const { clock, shown } = shownClock(timers);
    clock.setActive(true);
    assert.deepEqual(shown, ['09:41']);
    timers.runTo(at(9, 41, 59, 999));
    assert.deepEqual(shown, ['09:41']);
    timers.runTo(at(9, 42, 0, BOUNDARY_SLACK_MS));
    assert.deepEqual(shown, ['09:41', '09:42'], 'ten seconds after start, at 09:42:00');
    timers.runTo(at(9, 44, 0, BOUNDARY_SLACK_MS));
    assert.deepEqual(shown, ['09:41', '09:42', '09:43', '09:44'], 're-armed each minute');
    assert.equal(timers.count, 1);
  });

  it('the date turns at midnight', () => {
    const timers = fakeTimers(new Date(2026, 2, 28, 23, 59, 40).getTime());
    const dates = [];
    const clock = createMinuteClock({
      onTick: (d) => dates.push(formatSidebarDate(d, 'en-US')),
      now: timers.now, setTimer: timers.setTimer, clearTimer: timers.clearTimer
    });
    clock.setActive(true);
    timers.runTo(new Date(2026, 2, 29, 0, 0, 0, BOUNDARY_SLACK_MS).getTime());
    assert.deepEqual(dates, ['Sat, Mar 28', 'Sun, Mar 29']);
  });

  it('a timer that fires early corrects itself at the boundary', () => {
    const timers = fakeTimers(at(9, 41, 30));
    const early = { now: timers.now, clearTimer: timers.clearTimer, setTimer: (fn, ms) => timers.setTimer(fn, ms - 3) };
    const shown = [];
    const clock = createMinuteClock({ onTick: (d) => shown.push(formatClockTime(d, 'en-GB')), ...early });
    clock.setActive(true);
    timers.runTo(at(9, 42, 0, 1));
    assert.deepEqual(shown, ['09:41'], 'not yet');
    timers.runTo(at(9, 42, 0, BOUNDARY_SLACK_MS));
    assert.deepEqual(shown, ['09:41', '09:42'], 'the early tick lands in the new minute');
  });

  it('no timer while hidden; showing again draws the current minute at once', () => {
    const timers = fakeTimers(at(9, 41, 10));
    const { clock, shown } = shownClock(timers);
    clock.setActive(true);
    clock.setActive(false);
    assert.equal(timers.count, 0, 'nothing runs while hidden');
    timers.runTo(at(10, 5, 30));
    assert.deepEqual(shown, ['09:41']);
    clock.setActive(true);
    assert.deepEqual(shown, ['09:41', '10:05']);
    timers.runTo(at(10, 6, 0, BOUNDARY_SLACK_MS));
    assert.deepEqual(shown, ['09:41', '10:05', '10:06'], 'aimed at the boundary again');
    assert.equal(timers.count, 1);
  });

  it('refresh redraws without adding a second timer', () => {
    const timers = fakeTimers(at(9, 41, 10));
    const { clock, shown } = shownClock(timers);
    clock.setActive(true);
    clock.refresh();
    clock.refresh();
    assert.equal(timers.count, 1);
    assert.equal(shown.length, 3);
    clock.setActive(false);
    clock.refresh();
    assert.equal(timers.count, 0, 'a redraw while hidden arms nothing');
  });
});

describe('clock and date texts', () => {
  const cases = [
    { locale: 'zh-CN', date: new Date(2026, 2, 28, 9, 5), clock: '09:05', day: '3月28日 星期六' },
    { locale: 'zh-CN', date: new Date(2026, 0, 4, 23, 59), clock: '23:59', day: '1月4日 星期日' },
    { locale: 'en-US', date: new Date(2026, 2, 28, 9, 5), clock: '09:05 AM', day: 'Sat, Mar 28' },
    { locale: 'en-US', date: new Date(2026, 11, 31, 21, 30), clock: '09:30 PM', day: 'Thu, Dec 31' }
  ];
  for (const c of cases) {
    it(`${c.locale} ${c.day}`, () => {
      assert.equal(formatClockTime(c.date, c.locale), c.clock);
      assert.equal(formatSidebarDate(c.date, c.locale), c.day);
    });
  }
});
