// Saves of the folder list reach the controller on several threads, so two
// saves in flight can land in either order. Only one is in flight here; a
// list pushed meanwhile waits, and only the latest waiting list is sent when
// the one in flight settles. Each push's promise settles with the send that
// carried its list or a later one.

export function createSaveQueue(send, { onError = () => {}, onSuperseded = () => {} } = {}) {
  let inFlight = null;
  let waiting = null;

  function start(job) {
    inFlight = job;
    Promise.resolve()
      .then(() => send(job.list))
      .then(
        () => { for (const w of job.waiters) w.resolve(); },
        (err) => {
          onError(err);
          for (const w of job.waiters) w.reject(err);
        })
      .then(() => {
        inFlight = null;
        const next = waiting;
        waiting = null;
        if (next) {
          // The file now holds an older list than the page: until the next
          // send lands, the page's own copy must count as the newer one.
          onSuperseded();
          start(next);
        }
      });
  }

  return {
    push(list) {
      return new Promise((resolve, reject) => {
        const waiter = { resolve, reject };
        if (!inFlight) {
          start({ list, waiters: [waiter] });
          return;
        }
        const waiters = waiting ? waiting.waiters : [];
        waiters.push(waiter);
        waiting = { list, waiters };
      });
    },
    get busy() {
      return inFlight !== null;
    }
  };
}
