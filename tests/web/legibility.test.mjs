// The panel at the real default window (793 x 423: the 1718 x 920 canvas at
// 0.46) in both languages and both themes, online and offline: every text
// of the panel reaches the screen at 10 px or more; every text on the screen
// stands out by 4.5:1 from the dark and the light end of the pixels behind it, with
// a black and with a white desktop showing through (so the surfaces must be
// opaque enough); no text is cut unless its whole text is a hover away (names
// and headlines); offline states hold no address or library text, and the
// weather is drawn without emoji characters.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser, openPage, baseState, defaultMethods } from './lib/harness.mjs';
import { syntheticInventory } from './lib/inventory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const env = useBrowser({ before, after });
const snapshot = JSON.parse(fs.readFileSync(path.join(here, 'fixtures', 'sidebar', 'snapshot.json'), 'utf8'));
const CLOCK = Date.UTC(2026, 2, 28, 12, 0, 0);
const OFFLINE = {
  weather: { ready: false, loading: false, error: 'resolve weather location: Get "https://geocoding-api.open-meteo.com/v1/search?name=Shanghai": Could not resolve host: geocoding-api.open-meteo.com' },
  news: { ready: false, loading: false, error: 'fetch feed https://feeds.bbci.co.uk/news/rss.xml: Could not resolve host: feeds.bbci.co.uk', categories: {} }
};
const MIN_PX = 10;
const MIN_CONTRAST = 4.5;

// Runs in the page: every visible text of the panel with its size on the
// screen, its colour and its box; each element gets data-probe.
// root: a selector (the panel by default); a root other than the panel
// measures each text at its own scale (a dialog over the canvas or the window).
function probeTexts(root) {
  const canvas = document.getElementById('panelCanvas');
  const scale = canvas.getBoundingClientRect().width / canvas.offsetWidth;
  const scaleOf = (el) => {
    if (!root) return scale;
    for (let e = el; e; e = e.parentElement) if (e.offsetWidth > 0) return e.getBoundingClientRect().width / e.offsetWidth;
    return 1;
  };
  const out = [];
  const walker = document.createTreeWalker(root ? document.querySelector(root) : document.getElementById('panelWindow'), NodeFilter.SHOW_TEXT);
  const seen = new Set();
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    if (!t.nodeValue.trim()) continue;
    const el = t.parentElement;
    if (!el || seen.has(el)) continue;
    seen.add(el);
    if (el.closest('[hidden], [aria-hidden="true"]')) continue;
    const range = document.createRange();
    range.selectNodeContents(t);
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) continue;
    const cs = getComputedStyle(el);
    if (cs.visibility !== 'visible' || Number(cs.opacity) === 0) continue;
    if (el.closest('button:disabled')) continue;
    // Only what is on the screen, inside every scrolling or clipping box
    // around it: the rest is measured by size only.
    let [l, tp, r, bt] = [box.left, box.top, box.right, box.bottom];
    for (let a = el.parentElement; a; a = a.parentElement) {
      const o = getComputedStyle(a);
      if (o.overflowX === 'visible' && o.overflowY === 'visible') continue;
      const c = a.getBoundingClientRect();
      [l, tp, r, bt] = [Math.max(l, c.left), Math.max(tp, c.top), Math.min(r, c.right), Math.min(bt, c.bottom)];
    }
    const visible = r - l >= (box.right - box.left) * 0.9 && bt - tp >= (box.bottom - box.top) * 0.9;
    // In view from top to bottom but clipped at a side: nothing here scrolls
    // sideways, so that part is lost.
    const sideways = bt - tp >= box.bottom - box.top - 1 && r - l > 0 && r - l < box.right - box.left - 1;
    const onScreen = visible && r > 0 && bt > 0 && l < innerWidth && tp < innerHeight;
    // Cut: an ellipsis or a line clamp hides part of it. A tooltip with the
    // whole text makes a cut name or headline whole again; nothing else does.
    const clips = (e, o) => o.display !== 'inline' && ((o.overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1) ||
      (o.overflowY !== 'visible' && e.scrollHeight > e.clientHeight + 1));
    const cut = sideways || clips(el, cs) || (el.parentElement && el.parentElement.childElementCount === 1 && clips(el.parentElement, getComputedStyle(el.parentElement)));
    const tip = el.closest('[title]');
    out.push({
      text: t.nodeValue.trim().slice(0, 40),
      where: el.className ? String(el.className).split(' ')[0] : el.tagName.toLowerCase(),
      px: Math.round(parseFloat(cs.fontSize) * scaleOf(el) * 100) / 100,
      cut: Boolean(cut) && !(tip && tip.getAttribute('title').includes(t.nodeValue.trim())),
      color: cs.color,
      box: onScreen ? [box.left, box.top, box.right, box.bottom] : null
    });
  }
  return { scale, texts: out };
}

// Runs in the page: for each text box, the worst contrast of its colour
// against the pixels behind it in the shots (data URLs of the panel with
// every text made transparent, once over black, once over white).
async function contrastAgainst([shots, texts]) {
  const parse = (s) => {
    const m = /rgba?\(([^)]+)\)/.exec(s || '');
    const p = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const lum = (c) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
  };
  const ratio = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3]));
  const pixels = [];
  for (const url of shots) {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    pixels.push({ data: g.getImageData(0, 0, c.width, c.height).data, w: c.width, h: c.height });
  }
  return texts.map((t) => {
    if (!t.box) return null;
    const color = parse(t.color);
    let worst = Infinity;
    for (const { data, w, h } of pixels) {
      // One pixel in from each side: the box's edge is often the rounded
      // corner of a pill rather than what the glyphs stand on.
      const [l, tp, r, b] = [t.box[0] + 1, t.box[1] + 1, t.box[2] - 1, t.box[3] - 1].map(Math.round);
      const seen = [];
      for (let y = Math.max(0, tp); y < Math.min(h, b); y++) {
        for (let x = Math.max(0, l); x < Math.min(w, r); x++) {
          const i = (y * w + x) * 4;
          const px = [data[i], data[i + 1], data[i + 2]];
          seen.push([lum(px), px]);
        }
      }
      if (!seen.length) continue;
      // The darkest and the lightest of the box, less a stray border or
      // icon edge: the 3rd and 97th percentiles.
      seen.sort((a, c) => a[0] - c[0]);
      const dark = seen[Math.floor(seen.length * 0.03)];
      const light = seen[Math.min(seen.length - 1, Math.floor(seen.length * 0.97))];
      for (const bg of [dark, light]) if (bg) worst = Math.min(worst, ratio(over(color, bg[1]), bg[1]));
    }
    return Math.round(worst * 100) / 100;
  });
}

// Texts with their contrast over a black and over a white desktop.
async function measure(page, root = null) {
  const { scale, texts } = await page.evaluate(probeTexts, root);
  const shots = [];
  const sel = root || '#panelWindow';
  const style = await page.addStyleTag({ content: `${sel}, ${sel} * { color: transparent !important; -webkit-text-fill-color: transparent !important; text-shadow: none !important; caret-color: transparent !important; }` });
  for (const backdrop of ['#000000', '#ffffff']) {
    await page.evaluate((b) => { document.documentElement.style.background = b; document.body.style.background = b; }, backdrop);
    await page.waitForTimeout(50);
    shots.push('data:image/png;base64,' + (await page.screenshot()).toString('base64'));
  }
  await style.evaluate((el) => el.remove());
  const contrasts = await page.evaluate(contrastAgainst, [shots, texts]);
  texts.forEach((t, i) => { t.contrast = contrasts[i]; delete t.color; delete t.box; });
  const cut = texts.filter((t) => t.cut).map(({ text, where }) => ({ text, where }));
  texts.forEach((t) => { delete t.cut; });
  return { scale, texts, cut };
}

async function openPanel(locale, theme, sidebar) {
  for (const list of Object.values(snapshot.news.categories)) {
    (list || []).forEach((story, i) => { story.publishedUnix = CLOCK / 1000 - 600 - i * 5400; });
  }
  const state = baseState({
    themeMode: theme, locale, viewMode: 'panel', panelPlacement: 'right', orbLeft: 20, orbTop: 194,
    desktop: { ready: true, items: syntheticInventory() },
    sidebar,
    sidebarSettings: { weatherLocation: { query: 'Shanghai' }, newsCategories: ['top', 'technology', 'ai'] }
  });
  const methods = Object.assign(defaultMethods(state), { GetSystemLocale: { result: locale } });
  const p = await openPage(env, {
    viewport: { width: 793, height: 423 }, state, methods, locale, platform: 'linux', timezoneId: 'UTC', clock: CLOCK, colorScheme: theme
  });
  await p.page.waitForFunction(() => document.querySelectorAll('#tabContent .desktop-item').length > 0);
  return p;
}

describe('legible at the default window size', () => {
  for (const locale of ['en-US', 'zh-CN']) {
    for (const theme of ['dark', 'light']) {
      for (const [net, sidebar] of [['online', snapshot], ['offline', OFFLINE]]) {
        it(`${locale}, ${theme}, ${net}: every text at >= ${MIN_PX} px and ${MIN_CONTRAST}:1`, async () => {
          const p = await openPanel(locale, theme, sidebar);
          try {
            const { scale, texts, cut } = await measure(p.page);
            assert.ok(Math.abs(scale - 793 / 1718) < 0.01, 'the canvas is drawn at ' + scale);
            assert.ok(texts.length > 40, 'texts found: ' + texts.length);
            const measured = texts.filter((x) => x.contrast !== null);
            console.log(`figure: ${locale} ${theme} ${net}: ${texts.length} texts, smallest ${Math.min(...texts.map((x) => x.px))} px, ` +
              `lowest contrast ${Math.min(...measured.map((x) => x.contrast))}:1 over ${measured.length} on screen`);
            const small = texts.filter((x) => x.px < MIN_PX);
            assert.deepEqual(small, [], 'texts under ' + MIN_PX + ' px');
            const faint = texts.filter((x) => x.contrast !== null && x.contrast < MIN_CONTRAST);
            assert.deepEqual(faint, [], 'texts under ' + MIN_CONTRAST + ':1');
            assert.deepEqual(cut, [], 'texts cut with no tooltip holding them whole');
            const all = texts.map((x) => x.text).join('\n');
            assert.doesNotMatch(all, /https?:|resolve host|rss\.xml|open-meteo/i, 'no address or library text');
            if (locale === 'zh-CN' && net === 'offline') assert.doesNotMatch(all, /Could not|Failed|unavailable/);
            const weather = await p.page.textContent('.weather-card');
            assert.doesNotMatch(weather, /\p{Extended_Pictographic}/u, 'no emoji in the weather card');
          } finally {
            await p.close();
          }
        });
      }
    }
  }

  for (const locale of ['en-US', 'zh-CN']) {
    it(`${locale}: every tab of the tab bar is in view, whole`, async () => {
      const p = await openPanel(locale, 'light', snapshot);
      try {
        const tabs = await p.page.evaluate(() => {
          const bar = document.getElementById('tabBar').getBoundingClientRect();
          return Array.from(document.querySelectorAll('#tabBar .tab-button'), (b) => {
            const r = b.getBoundingClientRect();
            const inside = r.left >= bar.left - 1 && r.right <= bar.right + 1 && r.top >= bar.top - 1 && r.bottom <= bar.bottom + 1 &&
              r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
            return { tab: b.dataset.tab, text: b.textContent, inside };
          });
        });
        assert.equal(tabs.length, 5, JSON.stringify(tabs));
        assert.deepEqual(tabs.filter((x) => !x.inside), [], 'tabs out of view');
      } finally {
        await p.close();
      }
    });
  }

  // The dialogs of the panel: the three kinds of the modal layer with their
  // real texts, and an application folder (drawn on the canvas).
  const MODALS = [
    ['alert', (P) => { P.panelAlert(P.t('dialog.duplicateName.title'), P.t('dialog.duplicateName.body')); }],
    ['danger', (P) => {
      P.panelConfirm(P.t('dialog.deleteItem.title'), P.t('dialog.deleteItem.body', { label: 'Quarterly report.docx' }),
        { danger: true, confirmLabel: P.t('dialog.deleteItem.confirm') });
    }],
    ['prompt', (P) => {
      P.panelPrompt(P.t('sidebar.changeCityTitle'), P.t('sidebar.changeCityBody'), 'Shanghai', { placeholder: P.t('sidebar.changeCityPlaceholder') });
    }]
  ];
  const check = (label, { texts, cut }) => {
    const measured = texts.filter((x) => x.contrast !== null);
    console.log(`figure: ${label}: ${texts.length} texts, smallest ${Math.min(...texts.map((x) => x.px))} px, ` +
      `lowest contrast ${Math.min(...measured.map((x) => x.contrast))}:1 over ${measured.length} on screen`);
    assert.ok(texts.length >= 2 && measured.length >= 2, JSON.stringify(texts));
    assert.deepEqual(texts.filter((x) => x.px < MIN_PX), [], label + ': texts under ' + MIN_PX + ' px');
    assert.deepEqual(texts.filter((x) => x.contrast !== null && x.contrast < MIN_CONTRAST), [], label + ': texts under ' + MIN_CONTRAST + ':1');
    assert.deepEqual(cut, [], label + ': texts cut with no tooltip holding them whole');
  };
  const still = '*, *::before, *::after { animation: none !important; transition: none !important; }';
  for (const locale of ['en-US', 'zh-CN']) {
    for (const theme of ['dark', 'light']) {
      it(`${locale}, ${theme}: the dialogs at >= ${MIN_PX} px and ${MIN_CONTRAST}:1`, async () => {
        const p = await openPanel(locale, theme, snapshot);
        try {
          await p.page.addStyleTag({ content: still });
          for (const [kind, show] of MODALS) {
            await p.page.evaluate(`(${show})(window.__page)`);
            await p.page.waitForFunction(() => !document.getElementById('panelModal').hidden);
            check(`${locale} ${theme} ${kind}`, await measure(p.page, '#panelModal .panel-modal__dialog'));
            await p.page.keyboard.press('Escape');
            await p.page.waitForFunction(() => document.getElementById('panelModal').hidden);
          }
        } finally {
          await p.close();
        }
      });

      it(`${locale}, ${theme}: an application folder at >= ${MIN_PX} px and ${MIN_CONTRAST}:1`, async () => {
        const dir = '/usr/share/applications/';
        const names = ['LibreOffice Writer', 'GNU Image Manipulation Program', '网易云音乐', 'Files'];
        const folder = { id: 'f1', name: locale === 'zh-CN' ? '办公与创作' : 'Office and creative work', itemPaths: names.map((n) => dir + n + '.desktop'),
          items: names.map((n) => ({ path: dir + n + '.desktop', name: n, iconDataURI: '' })) };
        const items = syntheticInventory().concat(names.map((n) => ({
          id: dir + n + '.desktop', name: n, path: dir + n + '.desktop', pathURI: 'file://' + encodeURI(dir + n + '.desktop'), source: 'start_pinned',
          kind: 'file', category: 'application', extension: '.desktop', isDirectory: false, modifiedUnix: 1700000000, iconDataURI: ''
        })));
        const state = baseState({
          themeMode: theme, locale, viewMode: 'panel', panelPlacement: 'right', orbLeft: 20, orbTop: 194,
          desktop: { ready: true, items }, sidebar: snapshot
        });
        const methods = Object.assign(defaultMethods(state), {
          GetSystemLocale: { result: locale }, LoadAppFolders: { result: [folder] }, GetAppFoldersModifiedUnixMilli: { result: 5 }
        });
        const p = await openPage(env, {
          viewport: { width: 793, height: 423 }, state, methods, locale, platform: 'linux', timezoneId: 'UTC', clock: CLOCK, colorScheme: theme
        });
        try {
          await p.page.addStyleTag({ content: still });
          await p.page.waitForSelector('[data-entry-key="folder:f1"] .launcher-card__main');
          await p.page.evaluate(() => document.querySelector('[data-entry-key="folder:f1"] .launcher-card__main').click());
          await p.page.waitForSelector('.app-folder-dialog__app');
          check(`${locale} ${theme} folder`, await measure(p.page, '.app-folder-dialog'));
        } finally {
          await p.close();
        }
      });
    }
  }

  it('an empty tab says it is empty, in a legible sentence', async () => {
    const p = await openPanel('en-US', 'light', snapshot);
    try {
      await p.emit(baseState({
        seq: 50, themeMode: 'light', locale: 'en-US', viewMode: 'panel', panelPlacement: 'right', orbLeft: 20, orbTop: 194,
        desktop: { ready: true, items: [] }, sidebar: snapshot
      }));
      await p.page.waitForSelector('.panel-tab-empty');
      const { texts } = await measure(p.page);
      const empty = texts.find((x) => x.where === 'panel-tab-empty');
      assert.ok(empty && /Nothing in/.test(empty.text), JSON.stringify(empty));
      assert.ok(empty.px >= MIN_PX && empty.contrast >= MIN_CONTRAST, JSON.stringify(empty));
    } finally {
      await p.close();
    }
  });
});
