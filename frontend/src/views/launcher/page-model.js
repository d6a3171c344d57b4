// The page's one folder model, on the page's local storage and host.
import { callHost, hasBinding } from '../../host.js';
import { t } from '../../i18n/index.js';
import { createFolderModel } from './folder-model.js';

// Local storage may be missing altogether (a locked-down web view): the
// model then lives on the store alone.
function pageStorage() {
  try {
    if (window.localStorage) return window.localStorage;
  } catch (err) {
    console.error('Local storage is not available:', err);
  }
  const data = new Map();
  return {
    getItem: (key) => (data.has(key) ? data.get(key) : null),
    setItem: (key, value) => { data.set(key, String(value)); },
    removeItem: (key) => { data.delete(key); }
  };
}

export const model = createFolderModel({
  storage: pageStorage(),
  host: { call: callHost, has: hasBinding },
  t
});
