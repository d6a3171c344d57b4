// The page's locale: the host's system locale, else the browser's language.
// Switching re-translates the markup and re-applies the last state.
import { setActiveLocale, chooseLocale, activeLocale } from './i18n/index.js';
import { applyStaticTranslations } from './i18n/apply.js';
import { callHost, hasBinding } from './host.js';
import { reapplyState } from './state.js';

const localeHandlers = [];

// Runs after every setLocale, for texts that no state carries (the clock).
export function onLocale(fn) {
  localeHandlers.push(fn);
}

export function setLocale(raw) {
  const changed = setActiveLocale(raw);
  document.documentElement.setAttribute('lang', activeLocale);
  applyStaticTranslations(document);
  localeHandlers.forEach((fn) => fn());
  if (changed) reapplyState();
}

export async function initLocale() {
  let detected = '';
  if (hasBinding('GetSystemLocale')) {
    try {
      const answer = await callHost('GetSystemLocale');
      detected = answer == null ? '' : String(answer).trim();
    } catch (err) {
      console.warn('GetSystemLocale failed, falling back to navigator.language:', err);
    }
  }
  setLocale(chooseLocale(detected, window.navigator));
}
