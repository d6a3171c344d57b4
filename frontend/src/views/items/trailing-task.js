// A task that runs once a burst of requests has paused: each request moves
// it later, flush runs a pending one at once. Timers are passed in, so tests
// drive it without a clock.
export function createTrailingTask(run, {
  delay = 150,
  setTimer = (fn, ms) => window.setTimeout(fn, ms),
  clearTimer = (id) => window.clearTimeout(id)
} = {}) {
  let timer = 0;
  const fire = () => {
    timer = 0;
    run();
  };
  return {
    schedule() {
      if (timer) clearTimer(timer);
      timer = setTimer(fire, delay);
    },
    // Runs a pending task now; nothing when none is pending.
    flush() {
      if (!timer) return;
      clearTimer(timer);
      fire();
    },
    cancel() {
      if (timer) clearTimer(timer);
      timer = 0;
    },
    pending: () => timer !== 0
  };
}
