// Light or dark: the setting, or the system's preference for "system".
// tokens.css draws both themes from data-theme on the root element.

const rootElement = document.documentElement;
const colorSchemeQuery = typeof window.matchMedia === 'function'
  ? window.matchMedia('(prefers-color-scheme: light)') : null;

export let activeThemeMode = 'system';

export function normalizeThemeMode(mode) {
  return mode === 'light' || mode === 'dark' || mode === 'system' ? mode : 'system';
}

function resolveTheme(mode) {
  if (mode === 'light' || mode === 'dark') return mode;
  return colorSchemeQuery && colorSchemeQuery.matches ? 'light' : 'dark';
}

export function applyTheme(mode) {
  activeThemeMode = normalizeThemeMode(mode);
  rootElement.dataset.themeMode = activeThemeMode;
  rootElement.dataset.theme = resolveTheme(activeThemeMode);
}

// A "system" theme follows the desktop when it switches.
export function followSystemTheme() {
  if (!colorSchemeQuery) return;
  const onChange = () => applyTheme(activeThemeMode);
  if (typeof colorSchemeQuery.addEventListener === 'function') {
    colorSchemeQuery.addEventListener('change', onChange);
  } else if (typeof colorSchemeQuery.addListener === 'function') {
    colorSchemeQuery.addListener(onChange);
  }
}
