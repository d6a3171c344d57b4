// How a name can be typed: folded to plain lower-case letters, cut into
// words, each Chinese character a word of its own spelled by its pinyin.
// Pure: the readings table comes in from the caller.

const MARKS = /\p{M}+/gu;
const HAN = /\p{Script=Han}/u;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

// Case, accents and full-width forms do not matter.
export function foldText(value) {
  return (value == null ? '' : String(value)).normalize('NFKD').replace(MARKS, '').toLowerCase();
}

// The readings table maps a syllable to the characters read so; a character
// with two readings (行: xing, hang) is under both.
export function createReadings(table) {
  const byChar = new Map();
  for (const [syllable, chars] of Object.entries(table || {})) {
    for (const char of chars) {
      const list = byChar.get(char);
      if (list) list.push(syllable);
      else byChar.set(char, [syllable]);
    }
  }
  return byChar;
}

function kindOf(char) {
  const code = char.charCodeAt(0);
  if (code < 128) {
    if (code >= 48 && code <= 57) return 'digit';
    if ((code >= 65 && code <= 90) || (code >= 97 && code <= 122)) return 'letter';
    return 'gap';
  }
  if (HAN.test(char)) return 'han';
  if (/\p{N}/u.test(char)) return 'digit';
  if (LETTER_OR_DIGIT.test(char)) return 'letter';
  return 'gap';
}

// A word: its spellings (a Latin word has one, a character one per reading)
// and whether it only continues the word before it (the "Office" of
// "LibreOffice"), which an abbreviation may pass over.
function word(spellings, soft) {
  return { spellings, soft };
}

// name -> the words of its typed form. Boundaries: spaces and punctuation,
// a change between letters and digits, a lower-case letter followed by an
// upper-case one, and every Chinese character.
export function spellName(name, readings) {
  const text = name == null ? '' : String(name);
  const words = [];
  let current = '';
  let currentKind = '';
  let previousRaw = '';
  const flush = (soft) => {
    if (current) words.push(word([foldText(current)], soft));
    current = '';
  };
  let pendingSoft = false;
  for (const raw of text) {
    const kind = kindOf(raw);
    if (kind === 'gap') {
      flush(pendingSoft);
      pendingSoft = false;
      currentKind = '';
      previousRaw = raw;
      continue;
    }
    if (kind === 'han') {
      flush(pendingSoft);
      pendingSoft = false;
      const spellings = readings.get(raw);
      words.push(word(spellings && spellings.length ? spellings.concat(raw) : [raw], false));
      currentKind = '';
      previousRaw = raw;
      continue;
    }
    const camel = kind === 'letter' && currentKind === 'letter' && raw !== raw.toLowerCase()
      && previousRaw === previousRaw.toLowerCase() && previousRaw !== previousRaw.toUpperCase();
    if (current && (kind !== currentKind || camel)) {
      flush(pendingSoft);
      pendingSoft = true;
    }
    current += raw;
    currentKind = kind;
    previousRaw = raw;
  }
  flush(pendingSoft);
  return words.filter((w) => w.spellings[0] !== '');
}
