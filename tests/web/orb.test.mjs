import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, defaultMethods, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });

const ORB_STATE = baseState({ viewMode: 'orb', orbLeft: 300, orbTop: 150 });

function hostCallsAfterStart(page) {
  return page.evaluate(() => window.__host.calls.slice(5).map((c) => c.method));
}

describe('orb', () => {
  it('is one button with its glyph, in every mode, labelled by the dictionary', async () => {
    const p = await openPage(env, { state: ORB_STATE });
    try {
      const orb = await p.page.evaluate(() => {
        const button = document.getElementById('orbButton');
        const svg = button.querySelector('svg');
        const stops = (id) => Array.from(document.getElementById(id).querySelectorAll('stop'))
          .map((s) => [s.getAttribute('offset'), s.getAttribute('stop-color')]);
        return {
          parent: button.parentElement.id,
          type: button.getAttribute('type'),
          cls: button.className,
          children: Array.from(button.children).map((c) => c.className),
          coreChildren: Array.from(button.querySelector('.orb__core').children).map((c) => c.getAttribute('class')),
          hiddenFromAT: Array.from(button.querySelectorAll('.orb__halo, .orb__pulse')).map((c) => c.getAttribute('aria-hidden')),
          viewBox: svg.getAttribute('viewBox'),
          focusable: svg.getAttribute('focusable'),
          stroke: stops('orbStroke'),
          fill: stops('orbFill'),
          dots: Array.from(svg.querySelectorAll('g circle')).map((c) => [c.getAttribute('cx'), c.getAttribute('cy'), c.getAttribute('r')]),
          dotFill: svg.querySelector('g').getAttribute('fill'),
          label: button.getAttribute('aria-label'),
          drag: getComputedStyle(button).getPropertyValue('--calventa-drag').trim(),
          z: getComputedStyle(button).zIndex,
          position: getComputedStyle(button).position,
          radius: getComputedStyle(button).borderRadius,
          cursor: getComputedStyle(button).cursor
        };
      });
      assert.equal(orb.parent, 'panel');
      assert.equal(orb.type, 'button');
      assert.equal(orb.cls, 'orb orb--shared');
      assert.deepEqual(orb.children, ['orb__halo', 'orb__pulse orb__pulse--a', 'orb__pulse orb__pulse--b', 'orb__pulse orb__pulse--c', 'orb__core']);
      assert.deepEqual(orb.coreChildren, ['orb__glyph', 'orb__shine']);
      assert.deepEqual(orb.hiddenFromAT, ['true', 'true', 'true', 'true']);
      assert.equal(orb.viewBox, '0 0 100 100');
      assert.equal(orb.focusable, 'false');
      assert.deepEqual(orb.stroke, [['0%', '#6bc4ff'], ['52%', '#7ab7ff'], ['100%', '#c6f0de']]);
      assert.deepEqual(orb.fill, [['0%', '#ffffff'], ['58%', '#f8fbff'], ['100%', '#ebf3ff']]);
      assert.equal(orb.dots.length, 9);
      assert.deepEqual(orb.dots[0], ['50', '50', '8']);
      assert.equal(orb.dotFill, '#0b1424');
      assert.equal(orb.label, '悬浮展开，按住移动');
      assert.equal(orb.drag, 'drag');
      assert.deepEqual([orb.z, orb.position, orb.radius, orb.cursor], ['3', 'absolute', '50%', 'grab']);
    } finally {
      await p.close();
    }
  });

  it('is still at rest, breathes and pulses while hovered in orb mode, and is still in the panel', async () => {
    const p = await openPage(env, { state: ORB_STATE });
    try {
      const look = () => p.page.evaluate(() => {
        const cs = (sel) => getComputedStyle(document.querySelector(sel));
        return {
          running: document.getAnimations().filter((a) => a.playState === 'running')
            .map((a) => a.animationName || a.constructor.name).sort(),
          breath: [cs('.orb').animationName, cs('.orb').animationDuration],
          sheen: [cs('.orb__shine').animationName, cs('.orb__shine').animationDuration],
          pulses: ['a', 'b', 'c'].map((k) => [cs('.orb__pulse--' + k).animationName, cs('.orb__pulse--' + k).animationDelay]),
          halo: cs('.orb__halo').opacity,
          scale: cs('.orb').scale
        };
      });
      await p.page.mouse.move(5, 5);
      await sleep(300);  // hover transitions end
      let l = await look();
      assert.deepEqual(await p.page.evaluate(() => document.getAnimations().length), 0, 'nothing runs at rest');
      assert.deepEqual(l.breath[0], 'none');
      assert.deepEqual(l.sheen[0], 'none');
      assert.deepEqual(l.pulses.map((x) => x[0]), ['none', 'none', 'none']);
      assert.equal(l.halo, '0.4');

      const box = await p.page.locator('#orbButton').boundingBox();
      await p.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await sleep(250);
      l = await look();
      assert.deepEqual(l.breath, ['orb-breath', '4.6s']);
      assert.deepEqual(l.sheen, ['orb-sheen', '5.8s']);
      assert.deepEqual(l.pulses, [['orb-pulse', '0s'], ['orb-pulse', '0.45s'], ['orb-pulse', '0.9s']]);
      assert.deepEqual(l.running, ['orb-breath', 'orb-pulse', 'orb-pulse', 'orb-pulse', 'orb-sheen']);
      assert.equal(l.halo, '0.72');
      assert.equal(l.scale, '1.025');

      await p.page.mouse.move(5, 5);
      await sleep(300);
      assert.equal(await p.page.evaluate(() => document.getAnimations().length), 0, 'leaving the orb stops it');

      await p.emit(baseState({ viewMode: 'panel', orbLeft: 20, orbTop: 194 }));
      await sleep(400);
      l = await look();
      assert.deepEqual(l.pulses.map((x) => x[0]), ['none', 'none', 'none']);
      assert.equal(l.halo, '0.72');
      const endless = await p.page.evaluate(() => document.getAnimations()
        .filter((a) => a.effect && a.effect.getTiming().iterations === Infinity)
        .map((a) => a.animationName || String(a)));
      assert.deepEqual(endless, [], 'the panel at rest has no endless animation');
    } finally {
      await p.close();
    }
  });

  it('takes its raised look at once beside the panel, and eases back to the orb', async () => {
    const p = await openPage(env, { state: ORB_STATE });
    try {
      const now = () => p.page.evaluate(() => ({
        transitions: document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.transitionProperty).sort(),
        halo: getComputedStyle(document.querySelector('.orb__halo')).opacity,
        scale: getComputedStyle(document.querySelector('.orb')).scale
      }));
      await p.emit(baseState({ viewMode: 'panel', orbLeft: 20, orbTop: 194 }));
      await p.page.waitForFunction(() => document.getElementById('orbButton').dataset.view === 'panel');
      assert.deepEqual(await now(), { transitions: [], halo: '0.72', scale: '1.025' });
      await p.emit(baseState({ seq: 9, viewMode: 'orb', orbLeft: 300, orbTop: 150 }));
      await p.page.waitForFunction(() => document.getElementById('orbButton').dataset.view === 'orb');
      assert.ok((await now()).transitions.includes('opacity'), 'the halo fades back');
    } finally {
      await p.close();
    }
  });

  it('is about 35 px wide at the state offset in the 793 x 423 shell', async () => {
    const p = await openPage(env, { state: baseState({ orbLeft: 738, orbTop: 194 }) });
    try {
      await p.page.mouse.move(5, 5);
      await p.page.evaluate(() => { document.getElementById('orbButton').style.animation = 'none'; });
      const box = await p.page.locator('#orbButton').boundingBox();
      const want = 76 * Math.min(793 / 1718, 423 / 920);
      assert.ok(Math.abs(box.width - want) < 0.5 && Math.abs(box.height - want) < 0.5, JSON.stringify(box));
      assert.ok(Math.abs(box.x - 738) < 0.5 && Math.abs(box.y - 194) < 0.5, JSON.stringify(box));
    } finally {
      await p.close();
    }
  });

  it('does nothing on click and hands a press-and-move to the window manager', async () => {
    const p = await openPage(env, { state: ORB_STATE });
    try {
      const box = await p.page.locator('#orbButton').boundingBox();
      const cx = box.x + box.width / 2;
      const cy = box.y + box.height / 2;
      await p.page.mouse.click(cx, cy);
      await sleep(50);
      assert.deepEqual(await hostCallsAfterStart(p.page), []);
      assert.equal(await p.page.evaluate(() => document.getElementById('panel').className), 'panel panel--orb');

      await p.page.mouse.move(cx, cy);
      await p.page.mouse.down();
      await p.page.mouse.move(cx + 1, cy + 1);
      await sleep(30);
      assert.deepEqual(await hostCallsAfterStart(p.page), []);
      await p.page.mouse.move(cx + 12, cy + 6, { steps: 4 });
      await p.page.mouse.up();
      await sleep(50);
      assert.deepEqual(await hostCallsAfterStart(p.page), ['StartWindowDrag']);

      // The right button and a press outside the orb start nothing.
      await p.page.mouse.move(cx, cy);
      await p.page.mouse.down({ button: 'right' });
      await p.page.mouse.move(cx + 20, cy + 20, { steps: 3 });
      await p.page.mouse.up({ button: 'right' });
      await p.page.mouse.move(10, 10);
      await p.page.mouse.down();
      await p.page.mouse.move(40, 40, { steps: 3 });
      await p.page.mouse.up();
      await sleep(50);
      assert.deepEqual(await hostCallsAfterStart(p.page), ['StartWindowDrag']);
    } finally {
      await p.close();
    }
  });

  it('moves the settings window from its header but not from the close button', async () => {
    const p = await openPage(env, { state: baseState({ viewMode: 'settings' }), viewport: { width: 860, height: 720 } });
    try {
      const drag = async (sel, dx) => {
        const box = await p.page.locator(sel).boundingBox();
        await p.page.mouse.move(box.x + 6, box.y + box.height / 2);
        await p.page.mouse.down();
        await p.page.mouse.move(box.x + 6 + dx, box.y + box.height / 2 + 2, { steps: 3 });
        await p.page.mouse.up();
        await sleep(40);
      };
      await drag('.settings-brand__title', 30);
      assert.deepEqual(await hostCallsAfterStart(p.page), ['StartWindowDrag']);
      // Pressed and released on the close button: a click that closes, no move.
      await drag('#hideWindowButton', 10);
      await drag('.settings-card--feature', 30);
      assert.deepEqual(await hostCallsAfterStart(p.page), ['StartWindowDrag', 'HideWindow']);
    } finally {
      await p.close();
    }
  });

  it('does not ask for a window move when the host lacks it', async () => {
    const methods = defaultMethods(ORB_STATE);
    delete methods.StartWindowDrag;
    const p = await openPage(env, { methods });
    try {
      const box = await p.page.locator('#orbButton').boundingBox();
      await p.page.mouse.move(box.x + 15, box.y + 15);
      await p.page.mouse.down();
      await p.page.mouse.move(box.x + 40, box.y + 40, { steps: 3 });
      await p.page.mouse.up();
      await sleep(40);
      assert.deepEqual(await hostCallsAfterStart(p.page), []);
      assert.deepEqual(p.pageErrors, []);
    } finally {
      await p.close();
    }
  });

  it('changes its label with the locale', async () => {
    const methods = defaultMethods(ORB_STATE);
    methods.GetSystemLocale = { result: 'en-US' };
    const p = await openPage(env, { methods });
    try {
      await sleep(20);
      assert.equal(await p.page.getAttribute('#orbButton', 'aria-label'), 'Hover to expand, drag to move');
    } finally {
      await p.close();
    }
  });
});

describe('surfaces and themes', () => {
  it('paints the window almost transparent and keeps text unselectable', async () => {
    const p = await openPage(env, { state: ORB_STATE });
    try {
      const got = await p.page.evaluate(() => ['html', 'body', '#panel', '#orbView']
        .map((s) => getComputedStyle(document.querySelector(s)).backgroundColor)
        .concat([getComputedStyle(document.body).userSelect, getComputedStyle(document.querySelector('.file-panel')).userSelect]));
      // Barely painted, yet not fully transparent.
      for (const colour of got.slice(0, 4)) {
        const m = colour.match(/^rgba\(255, 255, 255, ([0-9.]+)\)$/);
        assert.ok(m && Number(m[1]) > 0 && Number(m[1]) < 0.01, colour);
      }
      assert.deepEqual(got.slice(4), ['none', 'none']);
    } finally {
      await p.close();
    }
  });

  it('switches every colour token with the theme and keeps the context menu dark', async () => {
    const tokens = {
      '--bg-strong': ['rgba(9, 15, 28, 0.88)', 'rgba(248, 251, 255, 0.92)'],
      '--bg-soft': ['rgba(255, 255, 255, 0.05)', 'rgba(24, 45, 72, 0.08)'],
      '--bg-softer': ['rgba(255, 255, 255, 0.03)', 'rgba(24, 45, 72, 0.05)'],
      '--border': ['rgba(255, 255, 255, 0.11)', 'rgba(19, 45, 78, 0.14)'],
      '--border-strong': ['rgba(124, 193, 255, 0.38)', 'rgba(34, 119, 212, 0.38)'],
      '--text': ['#f4f8ff', '#102033'],
      '--muted': ['#b3c6e2', '#465a72'],
      '--accent': ['#73b8ff', '#1f66bd'],
      '--accent-strong': ['#4a93e7', '#155eaf'],
      '--danger': ['#ff7a88', '#b42336'],
      '--shadow': ['0 30px 72px rgba(0, 0, 0, 0.4)', '0 24px 56px rgba(32, 62, 92, 0.18)'],
      '--radius-xl': ['30px', '30px'],
      '--radius-sm': ['14px', '14px']
    };
    const p = await openPage(env, { state: baseState({ viewMode: 'panel', themeMode: 'dark' }) });
    try {
      const read = () => p.page.evaluate((names) => {
        const cs = getComputedStyle(document.documentElement);
        const menu = document.createElement('div');
        menu.className = 'app-folder-context-menu';
        document.getElementById('panelCanvas').appendChild(menu);
        const menuBg = getComputedStyle(menu).backgroundImage;
        menu.remove();
        return { tokens: names.map((n) => cs.getPropertyValue(n).trim()), scheme: cs.colorScheme, menuBg };
      }, Object.keys(tokens));
      const dark = await read();
      assert.deepEqual(dark.tokens, Object.values(tokens).map((v) => v[0]));
      assert.equal(dark.scheme, 'dark');
      await p.emit(baseState({ viewMode: 'panel', themeMode: 'light' }));
      await sleep(30);
      const light = await read();
      assert.deepEqual(light.tokens, Object.values(tokens).map((v) => v[1]));
      assert.equal(light.scheme, 'light');
      assert.equal(light.menuBg, dark.menuBg);
      assert.match(light.menuBg, /rgba\(40, 50, 70/);
    } finally {
      await p.close();
    }
  });

  it('follows the system colour scheme in system mode without asking the host', async () => {
    const p = await openPage(env, { state: baseState({ themeMode: 'system' }), colorScheme: 'dark' });
    try {
      assert.equal(await p.page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      const before = (await p.calls()).length;
      await p.page.emulateMedia({ colorScheme: 'light' });
      await p.page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
      assert.equal(await p.page.evaluate(() => document.documentElement.dataset.themeMode), 'system');
      assert.equal((await p.calls()).length, before);
    } finally {
      await p.close();
    }
  });

  it('uses the one-column settings actions at 860 px and below', async () => {
    const cases = [{ width: 860, columns: 1 }, { width: 1000, columns: 2 }];
    for (const c of cases) {
      const p = await openPage(env, { state: baseState({ viewMode: 'settings' }), viewport: { width: c.width, height: 720 } });
      try {
        const cols = await p.page.evaluate(() => getComputedStyle(document.querySelector('.settings-actions')).gridTemplateColumns.split(' ').length);
        assert.equal(cols, c.columns, String(c.width));
      } finally {
        await p.close();
      }
    }
  });
});
