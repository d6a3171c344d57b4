// Texts of the page: lookup, placeholders, locale and platform choice.
// Pure: no DOM, so node tests import it directly.
import { texts as zhCN, platformTexts as zhCNPlatform } from './zh-CN.js';
import { texts as enUS, platformTexts as enUSPlatform } from './en-US.js';

// The base texts are the Windows wording; a platform may replace a few.
export const I18N_DICTIONARIES = { 'zh-CN': zhCN, 'en-US': enUS };
export const PLATFORM_TEXTS = { 'zh-CN': zhCNPlatform, 'en-US': enUSPlatform };
export const DEFAULT_LOCALE = 'zh-CN';
export const LOCALES = Object.keys(I18N_DICTIONARIES);

export let activeLocale = DEFAULT_LOCALE;
let activeDict = I18N_DICTIONARIES[DEFAULT_LOCALE];
let activePlatform = '';

const own = (object, key) => Boolean(object) && Object.prototype.hasOwnProperty.call(object, key);

export function normalizeLocale(raw) {
  const value = (raw == null ? '' : String(raw)).trim().toLowerCase().replace(/_/g, '-');
  return value.startsWith('zh') ? 'zh-CN' : 'en-US';
}

// Returns whether the locale or its dictionary changed.
export function setActiveLocale(raw) {
  const locale = normalizeLocale(raw);
  const dict = I18N_DICTIONARIES[locale] || I18N_DICTIONARIES['en-US'];
  const changed = locale !== activeLocale || dict !== activeDict;
  activeLocale = locale;
  activeDict = dict;
  return changed;
}

// The platform named by the host ("linux", "windows"); anything unknown keeps
// the base texts.
export function setPlatform(name) {
  activePlatform = typeof name === 'string' ? name.trim().toLowerCase() : '';
}

export function platform() {
  return activePlatform;
}

function platformText(locale, key) {
  const table = PLATFORM_TEXTS[locale];
  const variants = table && own(table, activePlatform) ? table[activePlatform] : null;
  return own(variants, key) ? variants[key] : undefined;
}

function lookup(name) {
  const variant = platformText(activeLocale, name);
  if (variant !== undefined) return variant;
  if (own(activeDict, name)) return activeDict[name];
  const fallback = platformText(DEFAULT_LOCALE, name);
  if (fallback !== undefined) return fallback;
  if (own(I18N_DICTIONARIES[DEFAULT_LOCALE], name)) return I18N_DICTIONARIES[DEFAULT_LOCALE][name];
  return name;
}

// Params are replaced in one pass, so a value that itself looks like
// "{name}" or holds "$&" is inserted as it stands.
// "{count:item|items}" picks the form for the number count, by the
// language's plural rules; "{count}" is the number itself.
function pluralForm(value, forms, locale) {
  const n = Number(value);
  let rule = 'other';
  try {
    rule = new Intl.PluralRules(locale).select(Number.isFinite(n) ? n : 0);
  } catch (e) { /* an unknown locale counts as "other" */ }
  return rule === 'one' ? forms[0] : forms[forms.length - 1];
}

// Fills a text's placeholders from params. Pure.
export function formatText(text, params, locale) {
  if (!params || typeof params !== 'object') return text;
  return text.replace(/\{([^{}]+)\}/g, (whole, param) => {
    const colon = param.indexOf(':');
    if (colon > 0) {
      const name = param.slice(0, colon);
      return own(params, name) ? pluralForm(params[name], param.slice(colon + 1).split('|'), locale) : whole;
    }
    return own(params, param) ? String(params[param]) : whole;
  });
}

export function t(key, params) {
  return formatText(lookup(String(key)), params, activeLocale);
}

export function browserLanguage(nav) {
  const n = nav || {};
  if (n.language) return n.language;
  if (Array.isArray(n.languages) && n.languages.length > 0 && n.languages[0]) return n.languages[0];
  return 'en-US';
}

// The host's answer wins when it names something; otherwise the browser's.
export function chooseLocale(hostAnswer, nav) {
  const detected = hostAnswer == null ? '' : String(hostAnswer).trim();
  return normalizeLocale(detected || browserLanguage(nav));
}
