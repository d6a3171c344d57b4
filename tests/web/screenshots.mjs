// Takes screenshots of the page's views in both themes, for looking at.
// Usage: node tests/web/screenshots.mjs [output folder]
import fs from 'node:fs';
import path from 'node:path';
import { startServer, launchBrowser, openPage, baseState } from './lib/harness.mjs';

const out = path.resolve(process.argv[2] || 'page-screenshots');
fs.mkdirSync(out, { recursive: true });

const SHOTS = [
  { name: 'orb', viewport: { width: 793, height: 423 }, state: { viewMode: 'orb', orbLeft: 738, orbTop: 194 }, clip: { x: 700, y: 156, width: 93, height: 110 } },
  { name: 'orb-large', viewport: { width: 114, height: 114 }, state: { viewMode: 'orb', orbLeft: 0, orbTop: 0 } },
  { name: 'panel', viewport: { width: 1718, height: 920 }, state: { viewMode: 'panel', panelPlacement: 'left', orbLeft: 1598, orbTop: 422 } },
  { name: 'panel-small', viewport: { width: 793, height: 423 }, state: { viewMode: 'panel', panelPlacement: 'right', orbLeft: 20, orbTop: 194 } },
  { name: 'settings', viewport: { width: 860, height: 720 }, state: { viewMode: 'settings' } },
  { name: 'dialog', viewport: { width: 1718, height: 920 }, state: { viewMode: 'panel', orbLeft: 1598, orbTop: 422 }, dialog: true }
];

const server = await startServer();
const browser = await launchBrowser();
const env = { browser, origin: server.origin };
try {
  for (const theme of ['dark', 'light']) {
    for (const shot of SHOTS) {
      const p = await openPage(env, { viewport: shot.viewport, state: baseState(Object.assign({ themeMode: theme }, shot.state)) });
      try {
        // Still frames: park the orb's endless motion.
        await p.page.addStyleTag({ content: '*, *::before, *::after { animation-play-state: paused !important; animation-delay: -0.3s !important; }' });
        if (shot.dialog) {
          await p.page.evaluate(() => {
            const P = window.__page;
            P.panelConfirm(P.t('dialog.deleteItem.title'), P.t('dialog.deleteItem.body', { label: 'Quarterly report <final>.pdf' }), {
              confirmLabel: P.t('dialog.deleteItem.confirm'), danger: true
            });
          });
          await p.page.waitForFunction(() => !document.getElementById('panelModal').hidden);
        }
        await p.page.waitForTimeout(400);
        const file = path.join(out, `${shot.name}-${theme}.png`);
        await p.page.screenshot({ path: file, clip: shot.clip, omitBackground: true });
        console.log(file);
      } finally {
        await p.close();
      }
    }
  }
} finally {
  await browser.close();
  await server.close();
}
