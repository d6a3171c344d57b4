import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  classifyApplication, pathBelowScannedFolder, planOrganize, summarizeGroups, applyOrganize
} from '../../../frontend/src/views/launcher/organize.js';
import { APP_CATEGORY_RULES } from '../../../frontend/src/views/launcher/category-rules.js';
import { organizeApplicationsByCategory } from '../../../frontend/src/views/launcher/organize-flow.js';
import { createFolderModel } from '../../../frontend/src/views/launcher/folder-model.js';
import { app, fakeHost, flush, memoryStorage, silentLog, translator } from './lib/fakes.mjs';

const win = (name, p, classifierText = '') => app(name, p, { classifierText, extension: '.lnk' });
const lin = (name, file, classifierText) => app(name, '/usr/share/applications/' + file, { classifierText });

describe('classification on Windows-style entries', () => {
  const W = 'C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\';
  const cases = [
    [win('Google Chrome', W + 'Google Chrome.lnk', 'C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe'), 'category.browser'],
    [win('豆包浏览器', W + '豆包浏览器.lnk'), 'category.browser', 'rule 1 before AI tools'],
    [win('QQ音乐', W + 'QQ音乐.lnk'), 'category.communication', 'qq (rule 4) before music (rule 9)'],
    [win('Event Viewer', W + 'Administrative Tools\\Event Viewer.lnk'), 'category.systemTools'],
    [win('Helper', W + 'Helper.lnk', 'C:\\Windows\\System32\\helper.exe'), 'category.systemTools', 'path fragment with backslashes'],
    [win('Notepad', W + 'Notepad.lnk', 'C:\\Windows\\System32\\notepad.exe Microsoft Edge'), 'category.browser', 'an earlier rule in the text wins'],
    [win('Spotify', 'C:\\Users\\sedgewick\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Spotify.lnk',
      'C:\\Users\\sedgewick\\AppData\\Roaming\\Spotify\\Spotify.exe'), 'category.music', 'the user name holds "edge"'],
    [win('Zed', 'C:\\Users\\sedgewick\\OneDrive\\Desktop\\Zed.lnk', 'C:\\Users\\sedgewick\\OneDrive\\Desktop\\Zed.lnk'), null,
      'a desktop under OneDrive is not cloud storage'],
    [win('Mystery', W + 'Mystery.lnk'), null]
  ];
  for (const [entry, expected, why] of cases) {
    it(`${entry.name} -> ${expected}${why ? ' (' + why + ')' : ''}`, () => {
      assert.equal(classifyApplication(entry, { platform: 'windows', roots: ['C:\\Users\\sedgewick\\OneDrive\\Desktop'] }), expected);
    });
  }

  it('keeps the Windows rules as they are', () => {
    assert.equal(APP_CATEGORY_RULES.length, 12);
    assert.deepEqual(APP_CATEGORY_RULES.map((r) => r.keywords.length), [12, 19, 10, 13, 16, 45, 17, 16, 9, 9, 113, 22]);
    assert.equal(classifyApplication(win('Chromium', 'C:\\x\\Start Menu\\Programs\\Chromium.lnk'), { platform: 'windows' }), null,
      'Linux program names stay out of the Windows rules');
    assert.equal(classifyApplication(win('GIMP 2', 'C:\\P\\Start Menu\\Programs\\GIMP 2.lnk'), { platform: 'windows' }), null);
  });
});

describe('classification on Linux desktop entries', () => {
  const cases = [
    [lin('Firefox', 'firefox.desktop', 'Firefox Network;WebBrowser; firefox'), 'category.browser'],
    [lin('Rhythmbox', 'org.gnome.Rhythmbox3.desktop', 'Rhythmbox GNOME;GTK;AudioVideo;Audio;Player; rhythmbox'), 'category.music'],
    [lin('Videos', 'org.gnome.Totem.desktop', 'Videos GTK;GNOME;AudioVideo;Player;Video; totem'), 'category.media'],
    [lin('Thunderbird', 'thunderbird.desktop', 'Thunderbird Network;Email; thunderbird'), 'category.office'],
    [lin('Files', 'org.gnome.Nautilus.desktop', 'Files GNOME;GTK;Utility;Core;FileManager; nautilus'), 'category.systemTools'],
    [lin('Archive Manager', 'org.gnome.FileRoller.desktop', 'GTK;GNOME;Utility;Archiving;Compression; file-roller'), 'category.utility'],
    [lin('Terminal', 'org.gnome.Terminal.desktop', 'GNOME;GTK;System;TerminalEmulator; gnome-terminal'), 'category.systemTools'],
    [lin('Writer', 'libreoffice-writer.desktop', 'Office;WordProcessor; libreoffice'), 'category.office'],
    [lin('GIMP', 'gimp.desktop', 'Graphics;2DGraphics;RasterGraphics;GTK; gimp-2.10'), 'category.designCreate'],
    [lin('Chess', 'chess.desktop', 'Game;BoardGame; gnome-chess'), 'category.games'],
    [lin('Evolution', 'evolution.desktop', 'evolution'), 'category.office', 'before "thunder"'],
    [lin('Thunderbird Mail', 'mail.desktop', 'thunderbird'), 'category.office', 'before "thunder"'],
    [lin('Konsole', 'org.kde.konsole.desktop', 'konsole'), 'category.systemTools'],
    [lin('Krita', 'org.kde.krita.desktop', 'krita'), 'category.designCreate'],
    [lin('OBS Studio', 'com.obsproject.Studio.desktop', 'obs'), 'category.media'],
    [lin('Web', 'org.gnome.Epiphany.desktop', 'epiphany'), 'category.browser'],
    [app('Notes', '/home/sedgewick/.local/share/applications/notes.desktop',
      { classifierText: 'Notes /home/sedgewick/.local/share/applications/notes.desktop' }), null, '"edge" only in the home folder']
  ];
  for (const [entry, expected, why] of cases) {
    it(`${entry.name} -> ${expected}${why ? ' (' + why + ')' : ''}`, () => {
      assert.equal(classifyApplication(entry, { platform: 'linux' }), expected);
    });
  }

  it('adds Linux program names only on Linux', () => {
    const gimp = lin('GNU Image Manipulation Program', 'gimp.desktop', 'gimp');
    assert.equal(classifyApplication(gimp, { platform: 'linux' }), 'category.designCreate');
    assert.equal(classifyApplication(gimp, { platform: 'windows' }), null);
  });

  it('takes the path below the scanned folder', () => {
    const cases = [
      ['/home/sedgewick/.local/share/applications/kde/x.desktop', [], 'kde/x.desktop'],
      ['C:\\Users\\Sedgewick\\OneDrive\\Desktop\\Tool.lnk', [], 'Tool.lnk'],
      ['C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar\\Edge.lnk', [], 'Edge.lnk'],
      ['/srv/desk/sub/x.lnk', ['/srv/desk/'], 'sub/x.lnk'],
      ['/opt/odd/thing', [], 'thing']
    ];
    for (const [p, roots, expected] of cases) assert.equal(pathBelowScannedFolder(p, roots), expected, p);
  });
});

describe('organize plan, summary and result', () => {
  const t = translator('en-US');
  const zh = translator('zh-CN');
  const apps = [
    lin('Chromium', 'chromium.desktop', 'Network;WebBrowser;'),
    lin('Code', 'code.desktop', 'Development;IDE;'),
    lin('Firefox', 'firefox.desktop', 'Network;WebBrowser;'),
    lin('Mystery', 'mystery.desktop', ''),
    lin('Vim', 'vim.desktop', 'Development;TextEditor;')
  ];
  const classify = (a) => classifyApplication(a, { platform: 'linux' });

  it('groups in the order first met and counts the unmatched', () => {
    const plan = planOrganize(apps, [{ id: 'x', name: 'X', items: [], itemPaths: [apps[4].path] }], classify);
    assert.deepEqual(plan.groups.map((g) => [g.key, g.apps.length]), [['category.browser', 2], ['category.developer', 1]]);
    assert.equal(plan.unmatched, 1);
    assert.equal(summarizeGroups(plan.groups, 'en-US', t), 'Browsers (2), Developer (1)');
    assert.equal(summarizeGroups(plan.groups, 'zh-CN', zh), '浏览器（2）、开发工具（1）');
  });

  it('reuses a folder of the same name, puts touched folders in front in rule order', () => {
    const folders = [
      { id: 'other', name: 'Other', items: [], itemPaths: [] },
      { id: 'dev', name: '  developer ', items: [], itemPaths: [] }
    ];
    const plan = planOrganize(apps, [], classify);
    let n = 0;
    const result = applyOrganize(folders, ['app:/x', 'folder:other'], plan.groups,
      { t, untitled: 'U', newName: 'N', newId: () => 'new-' + (++n) });
    assert.deepEqual(result.folders.map((f) => f.id), ['dev', 'new-1', 'other']);
    assert.deepEqual(result.order, ['folder:new-1', 'folder:dev', 'app:/x', 'folder:other']);
    assert.equal(result.moved, 4);
    assert.equal(result.created, 1);
    assert.equal(result.groups, 2);
    assert.equal(folders[1].items.length, 0, 'input untouched');
  });
});

describe('the organize flow', () => {
  function setup({ save = null, locale = 'en-US', items } = {}) {
    const t = translator(locale);
    const host = fakeHost({ LoadAppFolders: [], SaveAppFolders: save });
    const storage = memoryStorage();
    const model = createFolderModel({ storage, host, t, log: silentLog });
    const shown = [];
    const dialogs = {
      alert: async (title, message) => { shown.push(['alert', title, message]); },
      confirm: async (title, message, options) => { shown.push(['confirm', title, message, options.confirmLabel]); return true; }
    };
    let renders = 0;
    const env = {
      model, t, locale, platform: 'linux', dialogs, log: silentLog, getItems: () => items, render: () => { renders += 1; }
    };
    return { env, model, host, storage, shown, renders: () => renders };
  }
  const items = [
    lin('Firefox', 'firefox.desktop', 'Network;WebBrowser;'),
    lin('Files', 'nautilus.desktop', 'Utility;FileManager;'),
    lin('Mystery', 'mystery.desktop', '')
  ];

  it('runs twice: the second run finds nothing new', async () => {
    const s = setup({ items });
    assert.equal(await organizeApplicationsByCategory(s.env), 'done');
    assert.deepEqual(s.shown[0].slice(0, 2), ['confirm', 'Auto-sort']);
    assert.match(s.shown[0][2], /System \(1\), Browsers \(1\)/, 'groups in name order of their first app');
    assert.deepEqual(s.shown[1], ['alert', 'Sorting complete',
      'Moved 2 apps into 2 category folders (created 2), leaving 1 unrecognized app independent.']);
    assert.deepEqual(s.model.folders.map((f) => f.name), ['System', 'Browsers']);
    assert.deepEqual(s.model.order, s.model.folders.slice().reverse().map((f) => 'folder:' + f.id), 'rule order in the launcher');
    assert.equal(s.renders(), 1);
    assert.equal(await organizeApplicationsByCategory(s.env), 'noNew');
    assert.equal(s.shown[2][2], 'No new apps to organize.\n1 unsorted app did not match any built-in category rules.');
  });

  it('says so when every application is in a folder, or there are none', async () => {
    const s = setup({ items: items.slice(0, 2) });
    await organizeApplicationsByCategory(s.env);
    assert.equal(s.shown[1][2], 'Moved 2 apps into 2 category folders (created 2).');
    assert.equal(await organizeApplicationsByCategory(s.env), 'noNew');
    assert.equal(s.shown[2][2], 'No new apps to organize.\nAll apps are already inside folders.');
    const empty = setup({ items: [] });
    assert.equal(await organizeApplicationsByCategory(empty.env), 'empty');
    assert.equal(empty.shown[0][2], 'No apps available to organize.');
  });

  it('a failed store save changes nothing and shows the error', async () => {
    const s = setup({ items, save: new Error('disk is full') });
    await s.model.ensureLoaded();
    s.model.setOrder(['app:/usr/share/applications/mystery.desktop']);
    assert.equal(await organizeApplicationsByCategory(s.env), 'failed');
    assert.deepEqual(s.shown.at(-1), ['alert', 'Sorting failed', 'disk is full']);
    assert.deepEqual(s.model.folders, []);
    assert.deepEqual(s.model.order, ['app:/usr/share/applications/mystery.desktop']);
    assert.equal(s.storage.getItem('calventa.appFolders.v2'), null);
    assert.equal(s.renders(), 0);
  });

  it('speaks Chinese in Chinese', async () => {
    const s = setup({ items, locale: 'zh-CN' });
    await organizeApplicationsByCategory(s.env);
    assert.match(s.shown[0][2], /系统工具（1）、浏览器（1）/);
    assert.equal(s.shown[0][3], '开始整理');
    assert.equal(s.shown[1][2], '已整理 2 个应用到 2 个分类文件夹（新建 2 个），1 个未识别应用保持独立。');
    await flush();
  });
});

describe('classifier text below the scanned folders', async () => {
  const { classifierTextBelowRoots, desktopEntryCategories } = await import('../../../frontend/src/views/launcher/organize.js');

  it('replaces the own path by its part below the root and the home by ~', () => {
    const cases = [
      ['Notes /home/sedgewick/.local/share/applications/notes.desktop /home/sedgewick/bin/notes',
        '/home/sedgewick/.local/share/applications/notes.desktop', [], 'Notes notes.desktop ~/bin/notes'],
      ['Zed C:\\Users\\sedgewick\\OneDrive\\Desktop\\Zed.lnk', 'C:\\Users\\sedgewick\\OneDrive\\Desktop\\Zed.lnk',
        ['C:\\Users\\sedgewick\\OneDrive\\Desktop'], 'Zed Zed.lnk'],
      ['Tool C:\\Windows\\System32\\tool.exe', 'C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tool.lnk', [],
        'Tool C:/Windows/System32/tool.exe']
    ];
    for (const [text, p, roots, want] of cases) assert.equal(classifierTextBelowRoots(text, p, roots), want);
  });

  it('reads categories only from ;-lists', () => {
    assert.deepEqual([...desktopEntryCategories('Files GNOME;GTK;Utility; Game of life')], ['GNOME', 'GTK', 'Utility']);
    assert.deepEqual([...desktopEntryCategories('')], []);
  });
});
