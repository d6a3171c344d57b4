// The panel's search: names indexed once per inventory, then ranked per
// keystroke. A whole-name prefix comes before a word start, before initials,
// before letters in order; other text of an entry (its path, the labels of
// its kind and place) matches last. Pure: no DOM, no storage.
import { foldText, spellName } from './spell.js';

export const TIER = Object.freeze({ PREFIX: 5, WORD: 4, INITIALS: 3, LETTERS: 2, OTHER: 1, NONE: 0 });

const SPACES = /\s+/gu;
// Chinese names in the order of their reading, as the tiles are.
const NAME_ORDER = new Intl.Collator('zh-CN', { sensitivity: 'base' });
const WORD_CHAR = /[\p{L}\p{N}]/u;

// The query as matched: folded, trimmed, inner spaces kept single. Empty
// means no search.
export function foldQuery(value) {
  return foldText(value).replace(SPACES, ' ').trim();
}

// entries: [{ key, name, other }] where other is extra searchable text.
export function createSearchIndex(entries, readings) {
  const list = [];
  for (const entry of Array.isArray(entries) ? entries : []) {
    if (!entry || typeof entry.name !== 'string') continue;
    const folded = foldText(entry.name);
    const words = spellName(entry.name, readings);
    let heads = '';
    for (const w of words) for (const s of w.spellings) heads += s[0];
    list.push({
      entry,
      folded,
      compact: folded.replace(SPACES, ''),
      words,
      heads,
      other: foldText(entry.other || '')
    });
  }
  // Ties between names of one length go by reading order, worked out once
  // here rather than in every keystroke's sort.
  const byName = list.slice().sort((a, b) => NAME_ORDER.compare(a.folded, b.folded));
  byName.forEach((node, i) => { node.order = i; });
  // The last query and what it matched: a query that extends it can only
  // match among those, so typing a word narrows instead of starting over.
  return { list, last: null };
}

// Whether q (no spaces) can be typed along the words from `start`: each word
// gives a prefix of one of its spellings, the last may stop short. 2: every
// word before the last was typed whole; 1: some were abbreviated (an
// abbreviation may pass over the pieces that continue a word); 0: no.
// memo: one cell per (word, query position), -1 while unknown.
function typedFrom(words, start, q, memo) {
  const width = q.length + 1;
  const walk = (i, pos) => {
    if (pos === q.length) return 2;
    if (i >= words.length) return 0;
    const cell = i * width + pos;
    if (memo[cell] >= 0) return memo[cell];
    let best = 0;
    for (const spelling of words[i].spellings) {
      let common = 0;
      while (common < spelling.length && pos + common < q.length && spelling[common] === q[pos + common]) common += 1;
      for (let k = common; k >= 1 && best < 2; k -= 1) {
        if (pos + k === q.length) { best = 2; break; }
        if (k === spelling.length) {
          best = Math.max(best, walk(i + 1, pos + k));
          continue;
        }
        let next = i + 1;
        let found = walk(next, pos + k) > 0;
        while (!found && next < words.length && words[next].soft) {
          next += 1;
          found = walk(next, pos + k) > 0;
        }
        if (found) best = Math.max(best, 1);
      }
      if (best === 2) break;
    }
    memo[cell] = best;
    return best;
  };
  return walk(start, 0);
}

let memoCells = new Int8Array(1024);

function typedTier(words, q) {
  const size = words.length * (q.length + 1);
  if (memoCells.length < size) memoCells = new Int8Array(size * 2);
  const memo = memoCells.subarray(0, size);
  memo.fill(-1);
  let best = TIER.NONE;
  for (let start = 0; start < words.length; start += 1) {
    const first = words[start].spellings;
    if (!first.some((s) => s[0] === q[0])) continue;
    // Cells from an earlier start stay right: a cell depends only on the
    // words after it and the rest of the query.
    const how = typedFrom(words, start, q, memo);
    if (how === 2) return start === 0 ? TIER.PREFIX : TIER.WORD;
    if (how === 1) best = TIER.INITIALS;
  }
  return best;
}

function inOrder(text, q) {
  let at = 0;
  for (const c of q) {
    at = text.indexOf(c, at);
    if (at < 0) return false;
    at += c.length;
  }
  return true;
}

// One character found somewhere in a path (every path has the letters of
// "Desktop") would list everything: the other text needs two.
function otherMatches(node, q) {
  return q.length >= 2 && node.other.includes(q);
}

// The tier of one indexed name for a folded query (compactQ: the same
// without spaces).
export function matchTier(node, q, compactQ = q.replace(SPACES, '')) {
  if (!q) return TIER.NONE;
  const { folded } = node;
  const at = folded.indexOf(q);
  if (at < 0 && !node.heads.includes(q[0]) && !folded.includes(q[0])) {
    return otherMatches(node, q) ? TIER.OTHER : TIER.NONE;
  }
  if (at === 0) return TIER.PREFIX;
  let tier = TIER.NONE;
  if (at > 0) tier = WORD_CHAR.test(folded[at - 1]) ? TIER.LETTERS : TIER.WORD;
  if (tier < TIER.WORD && compactQ) tier = Math.max(tier, typedTier(node.words, compactQ));
  // Letters scattered in order only for one word typed: a space says the
  // user types whole words.
  if (tier === TIER.NONE && compactQ === q && inOrder(node.compact, q)) tier = TIER.LETTERS;
  if (tier === TIER.NONE && otherMatches(node, q)) tier = TIER.OTHER;
  return tier;
}

// The matches, best first. boost(key) orders equal tiers: what was opened
// recently and often; then the shorter name, then the name itself.
export function searchIndex(index, query, { boost = () => 0 } = {}) {
  const q = foldQuery(query);
  if (!q) return [];
  const narrowing = index.last && q.startsWith(index.last.q);
  const pool = narrowing ? index.last.nodes : index.list;
  const compactQ = q.replace(SPACES, '');
  const nodes = [];
  const found = [];
  for (const node of pool) {
    const tier = matchTier(node, q, compactQ);
    if (tier === TIER.NONE) continue;
    nodes.push(node);
    found.push({ entry: node.entry, tier, boost: boost(node.entry.key) || 0, length: node.folded.length, order: node.order });
  }
  index.last = { q, nodes };
  found.sort((a, b) => (b.tier - a.tier) || (b.boost - a.boost) || (a.length - b.length)
    || (a.order - b.order));
  return found;
}
