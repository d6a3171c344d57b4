// t(), locale detection and the attribute lists of the markup, as modules.
import { describe, it, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  t, formatText, setActiveLocale, setPlatform, normalizeLocale, chooseLocale, browserLanguage, I18N_DICTIONARIES
} from '../../../frontend/src/i18n/index.js';
import { parseI18nAttributeList } from '../../../frontend/src/i18n/apply.js';

describe('t()', () => {
  beforeEach(() => { setPlatform(''); setActiveLocale('zh-CN'); });

  it('fills placeholders in one pass and leaves unknown ones', () => {
    const cases = [
      ['common.ok', undefined, '知道了'],
      ['no.such.key', undefined, 'no.such.key'],
      ['weather.condition.hailstorm', undefined, 'weather.condition.hailstorm'],
      ['sidebar.appAndFolderCount', { apps: 3, folders: 1 }, '3 个应用 · 1 个文件夹'],
      ['sidebar.matchedEntries', { count: '$& {count} $1' }, '$& {count} $1 个匹配入口'],
      ['dialog.organize.noNew', { detail: '{detail}' }, '没有需要整理的新应用。\n{detail}'],
      ['dialog.organize.noNew', {}, '没有需要整理的新应用。\n{detail}'],
      ['dialog.organize.doneBody', { moved: 2, groups: 1, created: 0, skipped: '' }, '已整理 2 个应用到 1 个分类文件夹（新建 0 个）。'],
      ['sidebar.title', { unused: 'x' }, '应用'],
      ['sidebar.matchedEntries', { count: 0 }, '0 个匹配入口'],
      ['sidebar.matchedEntries', 'not an object', '{count} 个匹配入口'],
      ['sidebar.matchedEntries', { count: null }, 'null 个匹配入口'],
      ['sidebar.matchedEntries', Object.create({ count: 'inherited' }), '{count} 个匹配入口']
    ];
    for (const [key, params, want] of cases) assert.equal(t(key, params), want, key);
  });

  it('falls back to Chinese for a key English lacks', () => {
    setActiveLocale('en-US');
    I18N_DICTIONARIES['zh-CN']['test.only.zh'] = '只有中文 {a}';
    try {
      assert.equal(t('test.only.zh', { a: 1 }), '只有中文 1');
      assert.equal(t('common.ok'), 'Got it');
    } finally {
      delete I18N_DICTIONARIES['zh-CN']['test.only.zh'];
    }
  });

  it('uses the platform variant where there is one, in both languages', () => {
    const cases = [
      ['', 'zh-CN', 'dialog.deleteItem.confirm', '移到回收站'],
      ['windows', 'en-US', 'dialog.deleteItem.confirm', 'Move to Recycle Bin'],
      ['linux', 'zh-CN', 'dialog.deleteItem.confirm', '移到废纸篓'],
      ['linux', 'en-US', 'dialog.deleteItem.confirm', 'Move to Trash'],
      ['LINUX ', 'en-US', 'settings.enableAutostart', 'Enable start when you log in'],
      ['linux', 'zh-CN', 'settings.disableAutostart', '关闭登录时自动启动'],
      ['linux', 'zh-CN', 'common.ok', '知道了'],
      ['haiku', 'en-US', 'settings.enableAutostart', 'Enable startup with Windows'],
      [42, 'en-US', 'settings.enableAutostart', 'Enable startup with Windows']
    ];
    for (const [platform, locale, key, want] of cases) {
      setPlatform(platform);
      setActiveLocale(locale);
      assert.equal(t(key), want, `${platform} ${locale} ${key}`);
    }
    setPlatform('linux');
    setActiveLocale('en-US');
    assert.equal(t('dialog.deleteItem.body', { label: 'a {label}' }),
      'Are you sure you want to delete "a {label}"?\nIt will be moved to the Trash and can be restored from there.');
  });
});

describe('locale detection', () => {
  it('normalizes locale names to the two known tags', () => {
    const cases = [
      ['zh_TW', 'zh-CN'], ['ZH-CN', 'zh-CN'], [' zh-Hant-HK ', 'zh-CN'], ['zh', 'zh-CN'],
      ['fr-FR', 'en-US'], ['en-GB', 'en-US'], ['', 'en-US'], [null, 'en-US'], [undefined, 'en-US'], ['ja_JP', 'en-US']
    ];
    for (const [raw, want] of cases) assert.equal(normalizeLocale(raw), want, String(raw));
  });

  it('prefers the host answer, then the browser language', () => {
    const cases = [
      ['en_US.UTF-8', { language: 'zh-CN' }, 'en-US'],
      ['zh_TW', { language: 'en-US' }, 'zh-CN'],
      ['', { language: 'de-DE' }, 'en-US'],
      ['   ', { language: 'zh-CN' }, 'zh-CN'],
      [null, { language: 'zh-SG' }, 'zh-CN'],
      [null, { language: '', languages: ['zh-HK', 'en'] }, 'zh-CN'],
      [null, { languages: [] }, 'en-US'],
      [null, undefined, 'en-US']
    ];
    for (const [answer, nav, want] of cases) assert.equal(chooseLocale(answer, nav), want, JSON.stringify([answer, nav]));
    assert.equal(browserLanguage(null), 'en-US');
  });

  it('reports whether a switch changed the locale', () => {
    setActiveLocale('zh-CN');
    assert.equal(setActiveLocale('zh_TW'), false);
    assert.equal(setActiveLocale('en-GB'), true);
    assert.equal(setActiveLocale('en-US'), false);
    assert.equal(setActiveLocale('zh'), true);
  });
});

describe('attribute lists of the markup', () => {
  it('reads pairs and skips broken pieces', () => {
    assert.deepEqual(
      parseI18nAttributeList('aria-label:sidebar.refresh;title:sidebar.refresh; :common.ok;data-x:;;  ;:;data-y : common.cancel '),
      [['aria-label', 'sidebar.refresh'], ['title', 'sidebar.refresh'], ['data-y', 'common.cancel']]);
    assert.deepEqual(parseI18nAttributeList(undefined), []);
  });
});

describe('plural forms', () => {
  const en = '{apps} {apps:app|apps} · {folders} {folders:folder|folders}';
  const cases = [
    [{ apps: 1, folders: 1 }, 'en-US', '1 app · 1 folder'],
    [{ apps: 0, folders: 2 }, 'en-US', '0 apps · 2 folders'],
    [{ apps: 21, folders: 1.5 }, 'en-US', '21 apps · 1.5 folders'],
    [{ apps: 'x', folders: 1 }, 'en-US', 'x apps · 1 folder'],
    [{ apps: 1 }, 'en-US', '1 app · {folders} {folders:folder|folders}'],
    [{ apps: 1, folders: 1 }, 'xx-INVALID-@@', '1 apps · 1 folders'],
  ];
  for (const [params, locale, want] of cases) {
    it(`${JSON.stringify(params)} in ${locale}`, () => assert.equal(formatText(en, params, locale), want));
  }
  it('a text without forms is filled as before', () => {
    assert.equal(formatText('{count} 个应用', { count: 1 }, 'zh-CN'), '1 个应用');
    assert.equal(formatText('{a}{b}', null, 'en-US'), '{a}{b}');
  });
});
