import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  deriveCategory, fallbackLabel, matchesFilter, sourceLabelKey, categoryLabelKey
} from '../../../frontend/src/views/shared/categories.js';
import { compareByName, escapeHTML, normalizeText, cutCodePoints } from '../../../frontend/src/views/shared/text.js';
import { fileURIFromPath, pathExtension, lastPathSegment } from '../../../frontend/src/views/shared/paths.js';
import { translator } from './lib/fakes.mjs';

describe('deriveCategory', () => {
  const cases = [
    [{ category: 'Application', extension: '.pdf' }, 'application'],
    [{ category: 'IMAGE' }, 'image'],
    [{ category: 'weird', isDirectory: true, name: 'report.pdf', extension: '.pdf' }, 'folder'],
    [{ source: 'taskbar_pinned', extension: '.txt' }, 'application'],
    [{ source: 'start_pinned' }, 'application'],
    [{ source: 'public', extension: '.LNK' }, 'application'],
    [{ source: 'user', extension: '.desktop' }, 'application'],
    [{ source: 'user', extension: '.appref-ms' }, 'application'],
    [{ source: 'snapshot', extension: '.lnk' }, 'other'],
    [{ source: 'user', extension: '.PDF' }, 'document'],
    [{ source: 'user', extension: '.7z' }, 'archive'],
    [{ source: 'user', extension: '.heic' }, 'image'],
    [{ source: 'user', extension: '.blend' }, 'other'],
    [null, 'other']
  ];
  for (const [item, expected] of cases) {
    it(`${JSON.stringify(item)} -> ${expected}`, () => assert.equal(deriveCategory(item), expected));
  }
});

describe('labels and the filter test', () => {
  it('falls back to two code points, never half an emoji', () => {
    assert.equal(fallbackLabel({ name: '😀😁x', extension: '.blend' }), '😀😁');
    assert.equal(fallbackLabel({ name: 'notes', extension: '' }), 'NO');
    assert.equal(fallbackLabel({ name: '  ', extension: '' }), '?');
    assert.equal(fallbackLabel({ category: 'application' }), 'APP');
    assert.equal(fallbackLabel({ isDirectory: true }), 'DIR');
  });

  it('maps sources and categories to their label keys', () => {
    assert.equal(sourceLabelKey('public'), 'source.publicDesktop');
    assert.equal(sourceLabelKey('taskbar_pinned'), 'source.taskbar');
    assert.equal(sourceLabelKey('start_pinned'), 'source.startMenu');
    assert.equal(sourceLabelKey('snapshot'), 'source.userDesktop');
    assert.equal(categoryLabelKey('application'), 'tab.application');
    assert.equal(categoryLabelKey('image'), 'tab.image');
    assert.equal(categoryLabelKey('nope'), 'tab.other');
  });

  it('matches name, path and the labels in the active language', () => {
    const item = { name: 'Report', path: '/home/u/Desktop/Report.PDF', source: 'public', extension: '.pdf' };
    const en = translator('en-US');
    const zh = translator('zh-CN');
    assert.ok(matchesFilter(item, '', en));
    assert.ok(matchesFilter(item, normalizeText('  PDF '), en));
    assert.ok(matchesFilter(item, 'public desktop', en));
    assert.ok(matchesFilter(item, 'documents', en));
    assert.ok(matchesFilter(item, '公共桌面', zh));
    assert.ok(!matchesFilter(item, '公共桌面', en));
    assert.ok(!matchesFilter(item, 'images', en));
  });
});

describe('text and path helpers', () => {
  it('compares names ignoring case and accents', () => {
    assert.equal(compareByName({ name: 'apple' }, { name: 'Äpple' }), 0);
    assert.ok(compareByName({ name: 'a' }, { name: 'B' }) < 0);
    assert.equal(compareByName({}, { name: '' }), 0);
  });

  it('escapes markup', () => {
    assert.equal(escapeHTML(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  });

  it('cuts by code points', () => {
    assert.equal(cutCodePoints('ab😀cd', 3), 'ab😀');
    assert.equal(cutCodePoints('short', 24), 'short');
  });

  it('builds file URIs and extensions from either separator', () => {
    assert.equal(fileURIFromPath('C:\\Users\\A B\\#x.lnk'), 'file:///C:/Users/A%20B/#x.lnk');
    assert.equal(fileURIFromPath('/usr/share/applications/中文.desktop'),
      'file:///usr/share/applications/%E4%B8%AD%E6%96%87.desktop');
    assert.equal(fileURIFromPath(''), '');
    assert.equal(fileURIFromPath('/a/\ud800'), '');
    assert.equal(pathExtension('C:\\x\\Tool.EXE'), '.exe');
    assert.equal(pathExtension('/x.d/noext'), '');
    assert.equal(lastPathSegment('C:\\a\\\\b\\'), 'b');
  });
});
