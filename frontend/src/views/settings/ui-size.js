// The interface-size slider: values the controller accepts (50..180) and one
// save after the user stops moving it.

export const UI_SIZE_MIN = 50;
export const UI_SIZE_MAX = 180;
export const UI_SIZE_DEFAULT = 100;
export const UI_SIZE_SAVE_DELAY_MS = 140;

export function normalizeUISizePercent(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return UI_SIZE_DEFAULT;
  return Math.min(UI_SIZE_MAX, Math.max(UI_SIZE_MIN, Math.floor(value + 0.5)));
}

// The slider's own value is text; anything that is not a number is 100.
export function sliderPercent(raw) {
  const text = typeof raw === 'string' ? raw.trim() : '';
  return normalizeUISizePercent(text === '' ? Number.NaN : Number(text));
}

// Each schedule() replaces the pending save; send runs delayMs after the last.
export function createDebouncedSave(send, {
  delayMs = UI_SIZE_SAVE_DELAY_MS,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (id) => clearTimeout(id)
} = {}) {
  let timer = null;
  return {
    schedule(value) {
      if (timer !== null) clearTimer(timer);
      timer = setTimer(() => {
        timer = null;
        send(value);
      }, delayMs);
    },
    cancel() {
      if (timer !== null) clearTimer(timer);
      timer = null;
    },
    get pending() { return timer !== null; }
  };
}
