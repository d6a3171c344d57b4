// One call at a time: a trigger while one runs is ignored (a double click on
// refresh sends one request). onBusy hears true before and false after, also
// when the call fails.
export function createSingleFlight(run, { onBusy = () => {}, log = console, label = 'call' } = {}) {
  let busy = false;
  return {
    trigger(...args) {
      if (busy) return null;
      busy = true;
      onBusy(true);
      return Promise.resolve()
        .then(() => run(...args))
        .catch((err) => { log.error(label + ' failed:', err); })
        .finally(() => {
          busy = false;
          onBusy(false);
        });
    },
    get busy() { return busy; }
  };
}
