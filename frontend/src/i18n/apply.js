// Puts the active texts into the markup: data-i18n (text), data-i18n-html
// (a few harmless tags), data-i18n-placeholder, data-i18n-attr
// ("attribute:key;attribute:key") and data-i18n-default.
import { t } from './index.js';

// The few tags a dictionary text may use; anything else is dropped, its text kept.
const STATIC_MARKUP_TAGS = new Set(['KBD', 'STRONG', 'EM', 'B', 'I', 'CODE', 'BR']);

function appendStaticMarkup(target, source) {
  for (const node of Array.from(source.childNodes)) {
    if (node.nodeType === Node.TEXT_NODE) {
      target.appendChild(document.createTextNode(node.nodeValue));
    } else if (node.nodeType === Node.ELEMENT_NODE) {
      if (STATIC_MARKUP_TAGS.has(node.tagName)) {
        const copy = document.createElement(node.tagName.toLowerCase());
        appendStaticMarkup(copy, node);
        target.appendChild(copy);
      } else {
        appendStaticMarkup(target, node);
      }
    }
  }
}

export function setStaticMarkup(element, markup) {
  const parsed = new DOMParser().parseFromString(String(markup), 'text/html');
  element.replaceChildren();
  appendStaticMarkup(element, parsed.body);
}

export function parseI18nAttributeList(value) {
  const pairs = [];
  for (const piece of String(value || '').split(';')) {
    const trimmed = piece.trim();
    const colon = trimmed.indexOf(':');
    if (colon < 1) continue;
    const attribute = trimmed.slice(0, colon).trim();
    const key = trimmed.slice(colon + 1).trim();
    if (attribute && key) pairs.push([attribute, key]);
  }
  return pairs;
}

export function applyStaticTranslations(root) {
  const scope = root || document;
  const each = (selector, fn) => scope.querySelectorAll(selector).forEach(fn);
  each('[data-i18n]', (el) => { el.textContent = t(el.dataset.i18n); });
  each('[data-i18n-html]', (el) => { setStaticMarkup(el, t(el.dataset.i18nHtml)); });
  each('[data-i18n-placeholder]', (el) => { el.setAttribute('placeholder', t(el.dataset.i18nPlaceholder)); });
  each('[data-i18n-attr]', (el) => {
    for (const [attribute, key] of parseI18nAttributeList(el.dataset.i18nAttr)) {
      el.setAttribute(attribute, t(key));
    }
  });
  each('[data-i18n-default]', (el) => { el.textContent = t(el.dataset.i18nDefault); });
}
