// The dictionaries as modules: both languages alike, every key the page
// uses present, the platform variants complete.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { I18N_DICTIONARIES, PLATFORM_TEXTS, LOCALES } from '../../../frontend/src/i18n/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const FRONTEND = path.resolve(here, '../../../frontend');
const KEY_GROUPS = 'common|orb|sidebar|weather|panel|tab|source|search|modal|folder|dialog|category|settings|status';
const KEY = new RegExp("['\"`]((?:" + KEY_GROUPS + ")\\.[A-Za-z][A-Za-z0-9.]*)['\"`]", 'g');

// The names a text fills in; "{count:item|items}" names count, as "{count}" does.
const placeholders = (text) => [...new Set([...text.matchAll(/\{([^{}:]+)(?::[^{}]*)?\}/g)].map((m) => m[1]))].sort();

function sourceFiles(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sourceFiles(full));
    else if (entry.name.endsWith('.js')) out.push(full);
  }
  return out;
}

describe('dictionaries', () => {
  const zh = I18N_DICTIONARIES['zh-CN'];
  const en = I18N_DICTIONARIES['en-US'];

  it('hold the same keys in both languages, each with a text and the same placeholders', () => {
    assert.deepEqual(LOCALES, ['zh-CN', 'en-US']);
    assert.deepEqual(Object.keys(zh).sort(), Object.keys(en).sort());
    for (const key of Object.keys(zh)) {
      assert.match(key, new RegExp('^(' + KEY_GROUPS + ')\\.'), key);
      assert.ok(typeof zh[key] === 'string' && zh[key].trim() !== '', 'zh ' + key);
      assert.ok(typeof en[key] === 'string' && en[key].trim() !== '', 'en ' + key);
      assert.deepEqual(placeholders(zh[key]), placeholders(en[key]), key);
    }
  });

  it('have a text for every key that the markup and the modules use', () => {
    const used = new Set();
    const html = fs.readFileSync(path.join(FRONTEND, 'public', 'index.html'), 'utf8');
    for (const m of html.matchAll(/data-i18n(?:-html|-placeholder|-default)?="([^"]+)"/g)) used.add(m[1]);
    for (const m of html.matchAll(/data-i18n-attr="([^"]+)"/g)) {
      for (const piece of m[1].split(';')) used.add(piece.slice(piece.indexOf(':') + 1).trim());
    }
    const dictionaryFiles = new Set(LOCALES.map((l) => path.join(FRONTEND, 'src', 'i18n', l + '.js')));
    for (const file of sourceFiles(path.join(FRONTEND, 'src'))) {
      if (dictionaryFiles.has(file)) continue;
      for (const m of fs.readFileSync(file, 'utf8').matchAll(KEY)) used.add(m[1]);
    }
    assert.ok(used.size > 40, 'found ' + used.size + ' keys');
    // Keys built at run time from a prefix are listed by their prefix only.
    const missing = [...used].filter((k) => !k.endsWith('.') && (!(k in zh) || !(k in en)));
    assert.deepEqual(missing, []);
  });

  it('have complete platform variants: the same keys in every language, each replacing a base text alike', () => {
    const platforms = new Set(LOCALES.flatMap((l) => Object.keys(PLATFORM_TEXTS[l])));
    assert.deepEqual([...platforms], ['linux']);
    for (const platform of platforms) {
      const keys = LOCALES.map((l) => Object.keys(PLATFORM_TEXTS[l][platform] || {}).sort());
      for (const list of keys) assert.deepEqual(list, keys[0], platform);
      for (const locale of LOCALES) {
        for (const [key, text] of Object.entries(PLATFORM_TEXTS[locale][platform])) {
          assert.ok(key in I18N_DICTIONARIES[locale], `${platform} ${locale} ${key} replaces nothing`);
          assert.ok(text.trim() !== '' && text !== I18N_DICTIONARIES[locale][key], `${platform} ${locale} ${key}`);
          assert.deepEqual(placeholders(text), placeholders(I18N_DICTIONARIES[locale][key]), key);
        }
      }
    }
  });

  it('name no Windows facility on Linux', () => {
    const windowsWords = /Windows|Recycle Bin|回收站|开机/;
    const linux = new Set(Object.keys(PLATFORM_TEXTS['en-US'].linux));
    for (const locale of LOCALES) {
      for (const [key, text] of Object.entries(I18N_DICTIONARIES[locale])) {
        // Taskbar and Start pins are Windows sources: Linux items never carry them.
        if (key.startsWith('source.')) continue;
        const shown = linux.has(key) ? PLATFORM_TEXTS[locale].linux[key] : text;
        assert.doesNotMatch(shown, windowsWords, `${locale} ${key}`);
      }
    }
  });
});
