// The page's local storage. It may be missing altogether (a locked-down web
// view): what is kept there then lives in memory for the session.
export function pageStorage() {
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
