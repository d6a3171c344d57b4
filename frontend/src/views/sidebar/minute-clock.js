// Keeps the sidebar clock right to the minute without running while nobody
// sees it: one timer aimed just past the next minute boundary and re-aimed
// from the actual time at each tick (a late timer corrects itself), none at
// all while inactive, and a fresh tick when it becomes active again.

export const MINUTE_MS = 60000;
// Timers may fire a few milliseconds early; aiming this far past the
// boundary keeps such a tick in the new minute.
export const BOUNDARY_SLACK_MS = 25;

// Milliseconds from now to the start of the next local minute (1..60000).
export function msToNextMinute(nowMs) {
  const date = new Date(nowMs);
  return MINUTE_MS - (date.getSeconds() * 1000 + date.getMilliseconds());
}

export function createMinuteClock({
  onTick,
  now = () => Date.now(),
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id)
}) {
  let active = false;
  let timer = null;

  function disarm() {
    if (timer !== null) clearTimer(timer);
    timer = null;
  }

  function tick() {
    onTick(new Date(now()));
  }

  function arm() {
    disarm();
    timer = setTimer(() => {
      timer = null;
      if (!active) return;
      tick();
      arm();
    }, msToNextMinute(now()) + BOUNDARY_SLACK_MS);
  }

  return {
    // Active while the clock is on screen.
    setActive(value) {
      const next = Boolean(value);
      if (next === active) return;
      active = next;
      if (active) {
        tick();
        arm();
      } else {
        disarm();
      }
    },
    // Redraws now (a new locale); re-aims the timer when active.
    refresh() {
      tick();
      if (active) arm();
    },
    get active() { return active; },
    get armed() { return timer !== null; }
  };
}
