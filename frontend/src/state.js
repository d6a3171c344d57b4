// Applying a state from the host: the latest state, the steps that show it,
// and the queue that keeps pushed states in arrival order. The host numbers
// its states (seq); one older than the state shown is dropped, so a late
// answer can never bring an old state back over a newer push.

export let latestState = null;
let shownSeq = -1;
const steps = [];

// The one object the views read the page's condition from, handed to each
// at mount: the state shown and what sources gives (locale, platform, theme
// mode, the search text). Read-only; it always gives the current values.
export function createPageStore(sources = {}) {
  const read = (name, fallback) => () => (sources[name] ? sources[name]() : fallback);
  const locale = read('locale', '');
  const platform = read('platform', '');
  const themeMode = read('themeMode', 'system');
  const filter = read('filter', '');
  return Object.freeze({
    get state() { return latestState; },
    get locale() { return locale(); },
    get platform() { return platform(); },
    get themeMode() { return themeMode(); },
    get filter() { return filter(); }
  });
}

// A store for views used before mount (and by tests that mount nothing).
export const detachedStore = createPageStore();

// Steps run in the order they were added. A guarded step that throws is
// logged and the next one still runs; an unguarded one (the view mode and
// placement everything else builds on) stops the update.
export function onState(name, fn, { guarded = true } = {}) {
  steps.push({ name, fn, guarded });
}

// True when state is older than the one shown. A state without a number is
// never older: only a host that numbers its states can be held to the order.
export function isOlderState(state) {
  return Number.isSafeInteger(state.seq) && state.seq < shownSeq;
}

// Returns whether the state was shown (false: not a state, or an older one).
export function updateState(state) {
  if (!state || typeof state !== 'object') return false;
  if (isOlderState(state)) return false;
  if (Number.isSafeInteger(state.seq)) shownSeq = state.seq;
  latestState = state;
  runSteps(state);
  return true;
}

// Shows the latest state again (the locale changed); no-op before the first.
export function reapplyState() {
  if (latestState) runSteps(latestState);
}

function runSteps(state) {
  for (const step of steps) {
    if (!step.guarded) {
      step.fn(state);
      continue;
    }
    try {
      step.fn(state);
    } catch (err) {
      console.error('Applying state failed at ' + step.name + ':', err);
    }
  }
}

// Pure: each push waits for ready() (once it has settled, for good or ill)
// and for every earlier push, then apply(state). Returns push(state), which
// returns the promise of that state's turn.
export function createStateQueue(ready, apply, { log = console, readyFailed = 'Preparing for a state failed:' } = {}) {
  let queue = Promise.resolve();
  return function push(state) {
    queue = queue
      .then(() => ready())
      .catch((err) => { log.error(readyFailed, err); })
      .then(() => apply(state))
      .catch((err) => { log.error('Applying state failed:', err); });
    return queue;
  };
}
