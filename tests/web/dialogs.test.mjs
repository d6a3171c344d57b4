import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, baseState, sleep } from './lib/harness.mjs';

const env = useBrowser({ before, after });

// Requests run inside the page; their answers land in window.__answers.
function request(page, code) {
  return page.evaluate((src) => {
    window.__answers = window.__answers || [];
    const P = window.__page;
    const record = (label) => (value) => { window.__answers.push([label, value === undefined ? '<none>' : value]); return value; };
    // eslint-disable-next-line no-new-func
    new Function('P', 'record', src)(P, record);
  }, code);
}

const answers = (page) => page.evaluate(() => window.__answers || []);

// Answers settle asynchronously: wait (up to 3 s, for a loaded machine) until
// they equal what is expected, then compare so a mismatch shows the diff.
async function expectAnswers(page, expected) {
  const want = JSON.stringify(expected);
  await page.waitForFunction((w) => JSON.stringify(window.__answers || []) === w, want,
    { timeout: 3000 }).catch(() => {});
  assert.deepEqual(await answers(page), expected);
}
const modal = (page) => page.evaluate(() => {
  const m = document.getElementById('panelModal');
  const confirm = document.getElementById('panelModalConfirm');
  const cancel = document.getElementById('panelModalCancel');
  return {
    visible: !m.hidden,
    kind: m.dataset.kind || '',
    title: document.getElementById('panelModalTitle').textContent,
    titleHidden: document.getElementById('panelModalTitle').hidden,
    body: document.getElementById('panelModalBody').textContent,
    bodyHidden: document.getElementById('panelModalBody').hidden,
    fieldHidden: document.getElementById('panelModalField').hidden,
    input: document.getElementById('panelModalInput').value,
    placeholder: document.getElementById('panelModalInput').getAttribute('placeholder'),
    confirm: confirm.textContent,
    confirmClass: confirm.className,
    cancel: cancel.textContent,
    cancelHidden: cancel.hidden,
    focus: document.activeElement ? document.activeElement.id : ''
  };
});

async function waitVisible(page, title) {
  await page.waitForFunction((t) => !document.getElementById('panelModal').hidden
    && document.getElementById('panelModalTitle').textContent === t, title, { timeout: 2000 });
}

async function freshPanel() {
  const p = await openPage(env, { state: baseState({ viewMode: 'panel' }) });
  return p;
}

describe('dialogs', () => {
  it('shows the three flavours with their labels and looks', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelAlert('Alert title', 'line one\\nline two').then(record('alert'));");
      await waitVisible(p.page, 'Alert title');
      let m = await modal(p.page);
      assert.equal(m.cancelHidden, true);
      assert.equal(m.confirm, '知道了');
      assert.equal(m.fieldHidden, true);
      assert.equal(m.body, 'line one\nline two');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalConfirm');
      await p.page.click('#panelModalConfirm');

      await request(p.page, "P.panelConfirm('Delete?', '', { danger: true }).then(record('danger'));");
      await waitVisible(p.page, 'Delete?');
      m = await modal(p.page);
      assert.equal(m.confirm, '确定');
      assert.equal(m.cancel, '取消');
      assert.equal(m.cancelHidden, false);
      assert.equal(m.bodyHidden, true);
      assert.match(m.confirmClass, /panel-modal__button--danger/);
      assert.doesNotMatch(m.confirmClass, /panel-modal__button--primary/);
      const red = await p.page.evaluate(() => getComputedStyle(document.getElementById('panelModalConfirm')).backgroundImage);
      assert.match(red, /201, 48, 48/);
      await p.page.click('#panelModalCancel');

      await request(p.page, "P.panelConfirm('', 'Sure?', { confirmLabel: 'Yes', cancelLabel: 'No' }).then(record('labels'));");
      await p.page.waitForFunction(() => !document.getElementById('panelModal').hidden && document.getElementById('panelModalBody').textContent === 'Sure?');
      m = await modal(p.page);
      assert.equal(m.titleHidden, true);
      assert.deepEqual([m.confirm, m.cancel], ['Yes', 'No']);
      assert.match(m.confirmClass, /panel-modal__button--primary/);
      await p.page.click('#panelModalConfirm');

      await request(p.page, "P.panelPrompt('Name', 'Pick one', 'My apps', { placeholder: 'Folder name' }).then(record('prompt'));");
      await waitVisible(p.page, 'Name');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalInput');
      m = await modal(p.page);
      assert.equal(m.fieldHidden, false);
      assert.equal(m.input, 'My apps');
      assert.equal(m.placeholder, 'Folder name');
      const selected = await p.page.evaluate(() => {
        const i = document.getElementById('panelModalInput');
        return [i.selectionStart, i.selectionEnd];
      });
      assert.deepEqual(selected, [0, 7]);
      await p.page.keyboard.type('  spaced out  ');
      await p.page.keyboard.press('Enter');
      await sleep(30);
      await expectAnswers(p.page, [['alert', '<none>'], ['danger', false], ['labels', true], ['prompt', '  spaced out  ']]);
      assert.equal((await modal(p.page)).visible, false);
    } finally {
      await p.close();
    }
  });

  it('dismisses with Escape and the backdrop', async () => {
    const p = await freshPanel();
    try {
      const cases = [
        { code: "P.panelPrompt('P1', '', 'x').then(record('p1'));", title: 'P1', act: () => p.page.keyboard.press('Escape'), want: null },
        { code: "P.panelPrompt('P2', '', 'x').then(record('p2'));", title: 'P2', act: () => p.page.mouse.click(5, 5), want: null },
        { code: "P.panelConfirm('C1', '').then(record('c1'));", title: 'C1', act: () => p.page.keyboard.press('Escape'), want: false },
        { code: "P.panelConfirm('C2', '').then(record('c2'));", title: 'C2', act: () => p.page.mouse.click(5, 5), want: false },
        { code: "P.panelAlert('A1', '').then(record('a1'));", title: 'A1', act: () => p.page.keyboard.press('Escape'), want: '<none>' }
      ];
      for (const c of cases) {
        await request(p.page, c.code);
        await waitVisible(p.page, c.title);
        await sleep(20);
        await c.act();
        await p.page.waitForFunction(() => document.getElementById('panelModal').hidden);
      }
      await sleep(30);
      assert.deepEqual((await answers(p.page)).map((a) => a[1]), cases.map((c) => c.want));
    } finally {
      await p.close();
    }
  });

  it('queues requests in order and shows the next 60 ms after one closes', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelAlert('First', '').then(record('first')); P.panelAlert('Second', '').then(record('second'));");
      await waitVisible(p.page, 'First');
      assert.equal(await p.page.evaluate(() => window.__page.panelModalQueueLength), 1);
      const timing = await p.page.evaluate(() => new Promise((resolve) => {
        const start = performance.now();
        document.getElementById('panelModalConfirm').click();
        const hiddenAtOnce = document.getElementById('panelModal').hidden;
        const poll = () => {
          if (!document.getElementById('panelModal').hidden) {
            resolve({ hiddenAtOnce, after: performance.now() - start, title: document.getElementById('panelModalTitle').textContent });
          } else {
            requestAnimationFrame(poll);
          }
        };
        poll();
      }));
      assert.equal(timing.hiddenAtOnce, true);
      assert.equal(timing.title, 'Second');
      assert.ok(timing.after >= 55, 'shown after ' + timing.after + ' ms');
      await expectAnswers(p.page, [['first', '<none>']]);
      await p.page.click('#panelModalConfirm');
      await sleep(30);
      await expectAnswers(p.page, [['first', '<none>'], ['second', '<none>']]);
    } finally {
      await p.close();
    }
  });

  it('queues a request that arrives in the gap between two dialogs', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelAlert('A', '').then(record('a')); P.panelAlert('B', '').then(record('b'));");
      await waitVisible(p.page, 'A');
      // Close A and ask for C while B's show is still scheduled.
      await request(p.page, "document.getElementById('panelModalConfirm').click(); P.panelConfirm('C', '').then(record('c'));");
      await waitVisible(p.page, 'B');
      await sleep(120);
      assert.equal((await modal(p.page)).title, 'B');
      await p.page.click('#panelModalConfirm');
      await waitVisible(p.page, 'C');
      await p.page.click('#panelModalConfirm');
      await sleep(30);
      await expectAnswers(p.page, [['a', '<none>'], ['b', '<none>'], ['c', true]]);
    } finally {
      await p.close();
    }
  });

  it('settles a chained prompt and alert behind a queued dialog', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, `
        P.panelPrompt('Rename', '', 'old').then(record('prompt')).then((v) => P.panelAlert('Result', 'got ' + v).then(record('alert')));
        P.panelConfirm('Queued', '').then(record('queued'));`);
      await waitVisible(p.page, 'Rename');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalInput');
      await p.page.keyboard.type('new');
      await p.page.keyboard.press('Enter');
      await waitVisible(p.page, 'Queued');
      await sleep(100);
      assert.equal((await modal(p.page)).title, 'Queued');
      await p.page.click('#panelModalCancel');
      await waitVisible(p.page, 'Result');
      assert.equal((await modal(p.page)).body, 'got new');
      await p.page.keyboard.press('Escape');
      await sleep(30);
      await expectAnswers(p.page, [['prompt', 'new'], ['queued', false], ['alert', '<none>']]);
      assert.equal(await p.page.evaluate(() => window.__page.panelModalQueueLength), 0);
    } finally {
      await p.close();
    }
  });

  it('Enter presses the focused dialog button, accepts once, and stops at the dialog', async () => {
    const p = await freshPanel();
    try {
      await p.page.evaluate(() => {
        window.__beneath = [];
        document.addEventListener('keydown', (e) => window.__beneath.push('document:' + e.key));
        window.addEventListener('keydown', (e) => window.__beneath.push('window:' + e.key));
        document.getElementById('panelCanvas').addEventListener('keydown', (e) => window.__beneath.push('canvas:' + e.key));
      });
      await request(p.page, "P.panelConfirm('Delete file', 'x', { danger: true }).then(record('one')); P.panelConfirm('Second', '').then(record('two'));");
      await waitVisible(p.page, 'Delete file');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalConfirm');
      await p.page.focus('#panelModalCancel');
      await p.page.keyboard.press('Enter');
      await waitVisible(p.page, 'Second');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalConfirm');
      await p.page.keyboard.press('Enter');
      await sleep(150);
      await expectAnswers(p.page, [['one', false], ['two', true]]);
      assert.equal((await modal(p.page)).visible, false);
      await request(p.page, "P.panelConfirm('Third', '').then(record('three'));");
      await waitVisible(p.page, 'Third');
      await p.page.keyboard.press('Escape');
      await sleep(30);
      assert.deepEqual((await answers(p.page)).map((a) => a[1]), [false, true, false]);
      assert.deepEqual(await p.page.evaluate(() => window.__beneath), []);
    } finally {
      await p.close();
    }
  });

  it('ignores an Enter that confirms an input method candidate or repeats', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelPrompt('IME', '', '').then(record('ime'));");
      await waitVisible(p.page, 'IME');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalInput');
      await p.page.evaluate(() => {
        const input = document.getElementById('panelModalInput');
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true }));
        input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', repeat: true, bubbles: true }));
      });
      await sleep(50);
      assert.equal((await modal(p.page)).visible, true);
      await p.page.keyboard.press('Enter');
      await sleep(30);
      await expectAnswers(p.page, [['ime', '']]);
    } finally {
      await p.close();
    }
  });

  it('keeps Tab inside the dialog', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelPrompt('Tabs', '', 'v').then(record('tabs'));");
      await waitVisible(p.page, 'Tabs');
      await p.page.waitForFunction(() => document.activeElement && document.activeElement.id === 'panelModalInput');
      const order = [];
      for (let i = 0; i < 4; i += 1) {
        await p.page.keyboard.press('Tab');
        order.push(await p.page.evaluate(() => document.activeElement.id));
      }
      await p.page.keyboard.press('Shift+Tab');
      order.push(await p.page.evaluate(() => document.activeElement.id));
      assert.deepEqual(order, ['panelModalCancel', 'panelModalConfirm', 'panelModalInput', 'panelModalCancel', 'panelModalInput']);
    } finally {
      await p.close();
    }
  });

  it('puts hostile names and error texts into the dialog as text', async () => {
    const p = await freshPanel();
    try {
      const hostile = '<img src=x onerror="window.__pwned=1">"quoted" & <b>bold</b>\n<script>window.__pwned=2</script>';
      await p.page.evaluate((name) => {
        const P = window.__page;
        P.panelConfirm(P.t('dialog.deleteItem.title'), P.t('dialog.deleteItem.body', { label: name }), {
          confirmLabel: name, cancelLabel: '<i>no</i>', danger: true
        });
      }, hostile);
      await waitVisible(p.page, '删除项目');
      await sleep(100);
      const m = await modal(p.page);
      assert.equal(m.body, '确定要删除「' + hostile + '」吗？\n会移到 Windows 回收站，需要时可以从那里还原。');
      assert.equal(m.confirm, hostile);
      assert.equal(m.cancel, '<i>no</i>');
      const elements = await p.page.evaluate(() => document.getElementById('panelModal').querySelectorAll('img, b, i, script').length);
      assert.equal(elements, 0);
      await p.page.click('#panelModalConfirm');
      await request(p.page, "P.panelAlert(" + JSON.stringify(hostile) + ", " + JSON.stringify(hostile) + ");");
      await waitVisible(p.page, hostile);
      await sleep(50);
      assert.equal(await p.page.evaluate(() => window.__pwned), undefined);
      assert.equal(await p.page.evaluate(() => document.querySelectorAll('img[src="x"]').length), 0);
    } finally {
      await p.close();
    }
  });

  it('covers the settings page and lies above the panel overlays', async () => {
    const p = await openPage(env, { state: baseState({ viewMode: 'settings' }), viewport: { width: 860, height: 720 } });
    try {
      await request(p.page, "P.panelAlert('Shortcut unavailable', 'in use').then(record('s'));");
      await waitVisible(p.page, 'Shortcut unavailable');
      const hit = await p.page.evaluate(() => {
        const at = (x, y) => document.elementFromPoint(x, y);
        const m = document.getElementById('panelModal');
        return [m.contains(at(430, 360)), m.contains(at(20, 20)), m.contains(at(840, 700))];
      });
      assert.deepEqual(hit, [true, true, true]);
      await p.page.keyboard.press('Enter');

      await p.emit(baseState({ viewMode: 'panel' }));
      await sleep(30);
      await p.page.evaluate(() => {
        const canvas = document.getElementById('panelCanvas');
        const backdrop = document.createElement('div');
        backdrop.className = 'app-folder-dialog-backdrop';
        canvas.appendChild(backdrop);
        const menu = document.createElement('div');
        menu.className = 'app-folder-context-menu';
        menu.style.left = '0px';
        menu.style.top = '0px';
        menu.textContent = 'menu';
        canvas.appendChild(menu);
        document.getElementById('itemFilterOverlay').hidden = false;
      });
      await request(p.page, "P.panelConfirm('Over folder', '').then(record('f'));");
      await waitVisible(p.page, 'Over folder');
      const above = await p.page.evaluate(() => {
        const m = document.getElementById('panelModal');
        const r = document.getElementById('panelCanvas').getBoundingClientRect();
        return [m.contains(document.elementFromPoint(r.left + 10, r.top + 10)), m.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2))];
      });
      assert.deepEqual(above, [true, true]);
    } finally {
      await p.close();
    }
  });

  it('waits in orb mode without taking keys and shows again with the panel', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelConfirm('Waiting', '').then(record('w'));");
      await waitVisible(p.page, 'Waiting');
      await p.page.evaluate(() => window.CalventaPrepareCollapse(738, 194));
      assert.equal(await p.page.evaluate(() => getComputedStyle(document.getElementById('panelModal')).display), 'none');
      await p.page.keyboard.press('Enter');
      await p.page.keyboard.press('Escape');
      await sleep(30);
      assert.deepEqual(await answers(p.page), []);
      await p.emit(baseState({ viewMode: 'panel' }));
      await p.page.waitForFunction(() => getComputedStyle(document.getElementById('panelModal')).display === 'grid',
        null, { timeout: 3000 }).catch(() => {});
      assert.equal(await p.page.evaluate(() => getComputedStyle(document.getElementById('panelModal')).display), 'grid');
      await p.page.click('#panelModalConfirm');
      await sleep(30);
      await expectAnswers(p.page, [['w', true]]);
    } finally {
      await p.close();
    }
  });

  it('gives the layer its look in both themes', async () => {
    const p = await freshPanel();
    try {
      await request(p.page, "P.panelAlert('Look', 'body');");
      await waitVisible(p.page, 'Look');
      const look = () => p.page.evaluate(() => {
        const cs = (id) => getComputedStyle(document.getElementById(id));
        const dialog = getComputedStyle(document.querySelector('.panel-modal__dialog'));
        return {
          backdrop: cs('panelModalBackdrop').backgroundColor,
          blur: cs('panelModalBackdrop').backdropFilter,
          radius: dialog.borderRadius,
          maxWidth: dialog.maxWidth,
          padding: dialog.padding,
          title: [cs('panelModalTitle').fontWeight, cs('panelModalTitle').fontSize],
          body: cs('panelModalBody').whiteSpace,
          buttonHeight: cs('panelModalConfirm').height,
          buttonRadius: cs('panelModalConfirm').borderRadius,
          zIndex: cs('panelModal').zIndex
        };
      });
      const dark = await look();
      assert.equal(dark.backdrop, 'rgba(8, 14, 26, 0.45)');
      assert.equal(dark.blur, 'blur(16px) saturate(1.2)');
      assert.equal(dark.radius, '20px');
      assert.equal(dark.maxWidth, '460px');
      assert.equal(dark.padding, '18px 20px 14px');
      assert.deepEqual(dark.title, ['680', '16.32px']);
      assert.equal(dark.body, 'pre-wrap');
      assert.deepEqual([dark.buttonHeight, dark.buttonRadius], ['34px', '12px']);
      await p.emit(baseState({ viewMode: 'panel', themeMode: 'light' }));
      await sleep(30);
      const light = await look();
      assert.equal(light.backdrop, 'rgba(225, 235, 248, 0.55)');
    } finally {
      await p.close();
    }
  });
});
