// The panel's search matcher on the pinyin readings the build makes from
// Unihan (made here the same way, into a temporary folder): order of
// matches in English and Chinese, characters with two readings, empty
// queries, recent opens among equals, 10,000 names.
import { describe, it, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { foldText, spellName, createReadings } from '../../../frontend/src/views/search/spell.js';
import { createSearchIndex, searchIndex, matchTier, foldQuery, TIER } from '../../../frontend/src/views/search/matcher.js';
import { parseRecent, recordOpen, recentWeights, createRecentStore, mergeOpens, RECENT_CAP, STORAGE_RECENT_OPENS } from '../../../frontend/src/views/search/recent.js';
import { gridStep } from '../../../frontend/src/views/grid-step.js';
import { movedIndex } from '../../../frontend/src/views/search/selection.js';
import { createItemSearch } from '../../../frontend/src/views/search/item-search.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const TOOL = path.resolve(here, '../../../tools/pinyin_readings.py');
const UNIHAN = process.env.CALVENTA_UNIHAN_READINGS || '/usr/share/unicode/Unihan_Readings.txt.bz2';

let readings;
before(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'calventa-pinyin-'));
  const out = path.join(dir, 'pinyin-readings.mjs');
  execFileSync('python3', [TOOL, UNIHAN, out]);
  readings = createReadings((await import(pathToFileURL(out).href)).default);
  fs.rmSync(dir, { recursive: true, force: true });
});

const NAMES = [
  'LibreOffice Writer', 'LibreOffice Calc', 'Files', 'Firefox Web Browser', 'Terminal', 'Text Editor',
  '季度报告.docx', '季度总结.pptx', 'QQ音乐', '银行账单.pdf', '行程安排.md', '长城.jpg', '重庆火锅.png',
  'Éclair notes.txt', 'GIMP', 'report-2024.pdf', '音乐', 'mp3 collection'
];

function search(query, names = NAMES, options) {
  const index = createSearchIndex(names.map((name) => ({ key: name, name, other: '' })), readings);
  return searchIndex(index, query, options).map((m) => m.entry.name);
}

describe('ranking', () => {
  // query -> the names found, in order.
  const cases = [
    ['lw', ['LibreOffice Writer']],
    ['libre', ['LibreOffice Calc', 'LibreOffice Writer']],
    ['writer', ['LibreOffice Writer']],
    ['Te', ['Terminal', 'Text Editor', 'Éclair notes.txt', 'LibreOffice Writer']],
    ['fwb', ['Firefox Web Browser']],
    ['eclair', ['Éclair notes.txt']],
    ['ÉCLAIR', ['Éclair notes.txt']],
    ['jidu', ['季度报告.docx', '季度总结.pptx']],
    ['jidubaogao', ['季度报告.docx']],
    ['jdbg', ['季度报告.docx']],
    ['jidub', ['季度报告.docx']],
    ['baogao', ['季度报告.docx']],
    ['季度', ['季度报告.docx', '季度总结.pptx']],
    ['报告', ['季度报告.docx']],
    ['qqyy', ['QQ音乐']],
    ['qqyinyue', ['QQ音乐']],
    ['yinyue', ['音乐', 'QQ音乐']],
    ['yy', ['音乐', 'QQ音乐']],
    ['report', ['report-2024.pdf']],
    ['2024', ['report-2024.pdf']],
    ['mp3', ['mp3 collection']]
  ];
  for (const [query, expected] of cases) {
    it(`${query} finds ${expected.join(', ')}`, () => {
      assert.deepEqual(search(query), expected);
    });
  }

  it('puts a whole-name prefix before a word start before initials before letters in order', () => {
    const names = ['Sound Recorder', 'Recorder', 'Large Crate', 'Records.txt', 'Red Eye Cam'];
    assert.deepEqual(search('r', names.slice(0, 2)), ['Recorder', 'Sound Recorder']);
    const tiers = Object.fromEntries(names.map((name) => {
      const [node] = createSearchIndex([{ key: name, name, other: '' }], readings).list;
      return [name, matchTier(node, 'rec')];
    }));
    assert.equal(tiers['Recorder'], TIER.PREFIX);
    assert.equal(tiers['Sound Recorder'], TIER.WORD);
    assert.equal(tiers['Records.txt'], TIER.PREFIX);
    assert.equal(tiers['Red Eye Cam'], TIER.INITIALS);
    assert.equal(tiers['Large Crate'], TIER.LETTERS);
    assert.deepEqual(search('sr', ['Screen Ruler', 'Sound Recorder', 'Mysterious']), ['Screen Ruler', 'Sound Recorder', 'Mysterious']);
  });

  it('finds characters with two readings by either', () => {
    for (const [query, ...names] of [['xingcheng', '行程安排.md'], ['hangcheng', '行程安排.md'], ['changcheng', '长城.jpg'],
      ['zhangcheng', '长城.jpg'], ['chongqing', '重庆火锅.png'], ['zhongqing', '重庆火锅.png'], ['xc', '行程安排.md'],
      ['hc', '行程安排.md'], ['yinle', '音乐', 'QQ音乐'], ['yinhang', '银行账单.pdf'], ['yh', '银行账单.pdf']]) {
      assert.deepEqual(search(query), names, query);
    }
    assert.deepEqual([...readings.get('行')].sort(), ['hang', 'heng', 'xing']);
  });

  it('matches nothing for empty and blank queries', () => {
    for (const query of ['', '   ', '\t\n', null, undefined]) {
      assert.deepEqual(search(query), [], String(query));
      assert.equal(foldQuery(query), '');
    }
    assert.equal(foldQuery('  Lib   W '), 'lib w');
  });

  it('finds by the other text last', () => {
    const index = createSearchIndex([
      { key: 'a', name: 'Plan.txt', other: '/home/u/Desktop/Projects/Plan.txt Desktop' },
      { key: 'b', name: 'Projects', other: '/home/u/Desktop/Projects Desktop' }
    ], readings);
    assert.deepEqual(searchIndex(index, 'projects').map((m) => [m.entry.key, m.tier]), [['b', TIER.PREFIX], ['a', TIER.OTHER]]);
    assert.deepEqual(searchIndex(index, 'k').map((m) => m.entry.key), [], 'one letter of a path is no match');
  });

  it('orders equal matches by recent opens, then the shorter name', () => {
    const names = ['Notes Old', 'Notes', 'Notes Work'];
    assert.deepEqual(search('notes', names), ['Notes', 'Notes Old', 'Notes Work']);
    const weights = new Map([['Notes Work', 3], ['Notes Old', 1]]);
    assert.deepEqual(search('notes', names, { boost: (key) => weights.get(key) || 0 }), ['Notes Work', 'Notes Old', 'Notes']);
  });

  it('narrows as the query grows and widens again when it shrinks', () => {
    const index = createSearchIndex(NAMES.map((name) => ({ key: name, name, other: '' })), readings);
    const names = (q) => searchIndex(index, q).map((m) => m.entry.name);
    assert.deepEqual(names('l'), search('l'));
    assert.deepEqual(names('li'), search('li'));
    assert.deepEqual(names('lib'), search('lib'));
    assert.deepEqual(names('l'), search('l'));
    assert.deepEqual(names('t'), search('t'));
  });
});

describe('names as typed', () => {
  it('folds case, accents and full-width letters', () => {
    assert.equal(foldText('ÉCLAIR Ｃafé'), 'eclair cafe');
  });

  it('cuts words at spaces, punctuation, digits, camel case and each Chinese character', () => {
    const words = spellName('LibreOffice mp3_季度', readings).map((w) => [w.spellings[0], w.soft]);
    assert.deepEqual(words, [['libre', false], ['office', true], ['mp', false], ['3', true], ['ji', false], ['du', false]]);
  });
});

describe('10,000 names', () => {
  it('ranks the exact name first and indexes once', () => {
    const names = [];
    for (let i = 0; i < 10000; i += 1) names.push(i % 3 ? `Document ${i}.pdf` : `报告第${i}号`);
    const started = performance.now();
    const index = createSearchIndex(names.map((name) => ({ key: name, name, other: '' })), readings);
    const indexed = performance.now();
    let found;
    for (const q of ['d', 'do', 'doc', 'docu', 'document 9998']) found = searchIndex(index, q);
    const typed = performance.now();
    assert.equal(found[0].entry.name, 'Document 9998.pdf');
    assert.equal(searchIndex(index, 'baogaodi9999')[0].entry.name, '报告第9999号');
    assert.equal(searchIndex(index, 'bgd').length, 3334);
    console.log(`# 10,000 names: index ${(indexed - started).toFixed(1)} ms, five keystrokes ${(typed - indexed).toFixed(1)} ms`);
  });
});

describe('the item search', () => {
  it('builds its index when prepared, then only ranks, and again for a new inventory or language', () => {
    let builds = 0;
    const search = createItemSearch({ readings: () => { builds += 1; return readings; }, storage: null });
    const t = (key) => key;
    const items = ['季度报告.docx', 'Files'].map((name) => ({ name, path: '/d/' + name, source: 'user' }));
    search.prepare(items, t, 'zh-CN');
    assert.equal(builds, 1);
    assert.deepEqual(search.search(items, 'jdbg', t, 'zh-CN').map((i) => i.name), ['季度报告.docx']);
    // A state's copy of the same items is the same inventory.
    search.prepare(items.map((i) => Object.assign({}, i)), t, 'zh-CN');
    assert.equal(builds, 1);
    search.prepare(items.slice(1), t, 'zh-CN');
    search.prepare(items.slice(1), t, 'en-US');
    assert.equal(builds, 3);
    assert.deepEqual(search.search('not a list', 'f', t, 'en-US'), []);
  });
});

describe('recent opens', () => {
  it('reads a missing or damaged record as a fresh start', () => {
    for (const raw of [null, '', '{', '42', '{"key":"a"}', '[1, null, "x", {"count": 2}]']) {
      assert.deepEqual(parseRecent(raw), [], String(raw));
    }
    assert.deepEqual(parseRecent('[{"key":"a","count":-3,"last":"x"},{"key":"a","count":9,"last":5}]'), [{ key: 'a', count: 1, last: 0 }]);
  });

  it('keeps the latest first, counts repeats and stays capped', () => {
    let list = [];
    for (let i = 0; i < RECENT_CAP + 20; i += 1) list = recordOpen(list, 'k' + i, i);
    list = recordOpen(list, 'k' + (RECENT_CAP + 19), 1000);
    assert.equal(list.length, RECENT_CAP);
    assert.deepEqual(list[0], { key: 'k' + (RECENT_CAP + 19), count: 2, last: 1000 });
    assert.ok(!list.some((row) => row.key === 'k0'));
  });

  it('weighs often and lately', () => {
    const day = 24 * 3600 * 1000;
    const weights = recentWeights([{ key: 'old', count: 4, last: 0 }, { key: 'new', count: 2, last: 10 * day }], 10 * day);
    assert.ok(weights.get('new') > weights.get('old'));
  });

  it('survives a storage that fails', () => {
    const logged = [];
    const broken = { getItem: () => { throw new Error('no'); }, setItem: () => { throw new Error('full'); } };
    const store = createRecentStore(broken, { now: () => 5, log: { error: (...a) => logged.push(a) } });
    store.record('/a');
    assert.equal(store.weights().get('/a'), 1);
    assert.equal(logged.length, 1);
    const kept = new Map();
    const good = createRecentStore({ getItem: (k) => kept.get(k) ?? null, setItem: (k, v) => kept.set(k, v) }, { now: () => 5 });
    good.record('/b');
    assert.deepEqual(JSON.parse(kept.get(STORAGE_RECENT_OPENS)), [{ key: '/b', count: 1, last: 5 }]);
  });
});

describe('recent opens on the host', () => {
  // A host with the two methods over a record; calls are kept in order.
  function fakeHost(stored, { fail = false } = {}) {
    const calls = [];
    return {
      calls,
      has: (m) => m === 'LoadRecentOpens' || m === 'RecordRecentOpens',
      call: (m, ...args) => {
        calls.push([m, ...args]);
        if (fail) return Promise.reject(new Error('host says no'));
        return Promise.resolve(m === 'LoadRecentOpens' ? stored : null);
      }
    };
  }
  const memory = (init = {}) => {
    const kept = new Map(Object.entries(init));
    return { kept, getItem: (k) => kept.get(k) ?? null, setItem: (k, v) => kept.set(k, v), removeItem: (k) => kept.delete(k) };
  };
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('ranks by the host\'s record, asked for once, and sends each open there', async () => {
    const host = fakeHost([{ key: '/b', count: 3, last: 5 }, { key: 'bad' , count: 'x' }, 7]);
    const storage = memory();
    let changes = 0;
    const store = createRecentStore(storage, { now: () => 5, host, onChange: () => { changes += 1; } });
    assert.equal(store.weights().size, 0, 'nothing until the host answers');
    await settle();
    assert.equal(changes, 1);
    assert.equal(store.weights().get('/b'), 3);
    assert.ok(Math.abs(store.weights().get('bad') - 1) < 1e-6, 'a row without numbers counts once');
    store.record('/c');
    await settle();
    assert.deepEqual(host.calls, [['LoadRecentOpens'], ['RecordRecentOpens', [{ key: '/c', count: 1, last: 5 }]]]);
    assert.equal(store.weights().get('/c'), 1);
    assert.equal(storage.kept.size, 0, 'the page keeps nothing of its own');
  });

  it('hands the page\'s old record to the host once, then forgets it', async () => {
    const old = [{ key: '/a', count: 2, last: 4 }];
    const host = fakeHost([{ key: '/a', count: 1, last: 9 }]);
    const storage = memory({ [STORAGE_RECENT_OPENS]: JSON.stringify(old) });
    const store = createRecentStore(storage, { now: () => 10, host });
    store.weights();
    await settle();
    await settle();
    assert.deepEqual(host.calls, [['LoadRecentOpens'], ['RecordRecentOpens', old]]);
    assert.equal(storage.kept.has(STORAGE_RECENT_OPENS), false);
    assert.equal(store.weights().get('/a'), 3 / (1 + 1 / 86400000));
    // A second page start finds nothing left to move.
    const again = fakeHost([{ key: '/a', count: 3, last: 9 }]);
    createRecentStore(storage, { now: () => 10, host: again }).weights();
    await settle();
    assert.deepEqual(again.calls, [['LoadRecentOpens']]);
  });

  it('a host that fails loses the ranking only, and an open before the answer counts', async () => {
    const logged = [];
    const host = fakeHost(null, { fail: true });
    const storage = memory({ [STORAGE_RECENT_OPENS]: '[{"key":"/old"}]' });
    const store = createRecentStore(storage, { now: () => 5, host, log: { error: (...a) => logged.push(a) } });
    store.record('/x');
    await settle();
    await settle();
    assert.equal(store.weights().get('/x'), 1);
    assert.ok(logged.length >= 2, 'load and record failures are logged');
    assert.equal(storage.kept.get(STORAGE_RECENT_OPENS), '[{"key":"/old"}]', 'the old record stays until the host took it');
  });

  it('merges as the host does: counts add, the later time stays, capped', () => {
    let list = [];
    for (let i = 0; i < RECENT_CAP + 5; i += 1) list = mergeOpens(list, [{ key: 'k' + i, count: 1, last: i }]);
    assert.equal(list.length, RECENT_CAP);
    list = mergeOpens(list, [{ key: 'k10', count: 2, last: 3 }]);
    const k10 = list.find((row) => row.key === 'k10');
    assert.deepEqual(k10, { key: 'k10', count: 3, last: 10 });
    assert.equal(list[0].key, 'k' + (RECENT_CAP + 4));
  });
});

describe('keyboard steps', () => {
  it('walks a wrapped grid by rows and a list by one', () => {
    // Three per row, the last row short.
    const rects = [];
    for (let i = 0; i < 7; i += 1) rects.push({ left: (i % 3) * 100, top: Math.floor(i / 3) * 100, width: 90, height: 90 });
    const cases = [[0, 'right', 1], [2, 'right', 3], [0, 'left', -1], [1, 'down', 4], [4, 'up', 1], [5, 'down', 6],
      [6, 'down', -1], [0, 'up', -1], [6, 'right', -1]];
    for (const [from, direction, to] of cases) assert.equal(gridStep(rects, from, direction), to, `${from} ${direction}`);
    assert.deepEqual([movedIndex(-1, 1, 3), movedIndex(0, 1, 3), movedIndex(2, 1, 3), movedIndex(1, -Infinity, 3), movedIndex(0, 1, 0)],
      [1, 1, 2, 0, -1]);
  });
});
