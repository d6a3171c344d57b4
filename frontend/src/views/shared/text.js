// Small text helpers shared by the item views and the launcher.

export function normalizeText(value) {
  return (value == null ? '' : String(value)).trim().toLowerCase();
}

// Cuts by code points, never inside a surrogate pair, so a stored name
// never ends in half an emoji.
export function cutCodePoints(value, limit) {
  const text = value == null ? '' : String(value);
  if (text.length <= limit) return text;
  return Array.from(text).slice(0, limit).join('');
}

// The first n code points of a text.
export function firstCodePoints(value, count) {
  return cutCodePoints(value, count);
}

const GRAPHEMES = typeof Intl === 'object' && typeof Intl.Segmenter === 'function'
  ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
  : null;

// The first n user-perceived characters: a family emoji, a flag or a letter
// with its combining accent stays whole. Code points where the engine has no
// segmenter, which still never splits a surrogate pair.
export function firstGraphemes(value, count) {
  const text = value == null ? '' : String(value);
  if (!GRAPHEMES) return firstCodePoints(text, count);
  let out = '';
  let taken = 0;
  for (const { segment } of GRAPHEMES.segment(text)) {
    if (taken >= count) break;
    out += segment;
    taken += 1;
  }
  return out;
}

// A file name split so that a label cut for room keeps its end: the tail is
// the extension and the few characters before it, the stem the rest. A name
// without an extension (or too short to cut) is all stem. Graphemes stay whole.
const TAIL_BEFORE_EXTENSION = 3;
export function splitNameForCut(value) {
  const text = value == null ? '' : String(value);
  const dot = text.lastIndexOf('.');
  // No extension: a leading dot, a trailing one, or one in a long run of text.
  if (dot <= 0 || dot === text.length - 1 || text.length - dot > 10) return { stem: text, tail: '' };
  const parts = GRAPHEMES ? Array.from(GRAPHEMES.segment(text.slice(0, dot)), (g) => g.segment) : Array.from(text.slice(0, dot));
  if (parts.length <= TAIL_BEFORE_EXTENSION + 1) return { stem: text, tail: '' };
  const cut = parts.length - TAIL_BEFORE_EXTENSION;
  return { stem: parts.slice(0, cut).join(''), tail: parts.slice(cut).join('') + text.slice(dot) };
}

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHTML(value) {
  return (value == null ? '' : String(value)).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

const NAME_COLLATOR = new Intl.Collator('zh-CN', { sensitivity: 'base' });

function nameOf(entry) {
  return entry && typeof entry.name === 'string' ? entry.name : '';
}

// Case and accents do not order names; Chinese names sort by their reading.
export function compareByName(a, b) {
  return NAME_COLLATOR.compare(nameOf(a), nameOf(b));
}
