// Clicks that end a drag must not open anything: activation is suppressed
// while a drag-out runs and for a short while after any drag.

export function shouldSuppressActivate(state, now) {
  return Boolean(state.isDraggingOut) || now < state.suppressActivateUntil;
}

export function createActivationGuard(clock = Date.now) {
  const state = { isDraggingOut: false, suppressActivateUntil: 0 };
  return {
    state,
    suppressFor(ms) {
      state.suppressActivateUntil = Math.max(state.suppressActivateUntil, clock() + ms);
    },
    setDraggingOut(value) {
      state.isDraggingOut = Boolean(value);
    },
    shouldSuppressActivate() {
      return shouldSuppressActivate(state, clock());
    }
  };
}
