import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { fallbackLabel } from '../../../frontend/src/views/shared/categories.js';
import { firstGraphemes } from '../../../frontend/src/views/shared/text.js';

describe('fallback label by user-perceived characters', () => {
  const cases = [
    ['notes', 'NO'],
    ['a', 'A'],
    ['😀😁x', '😀😁'],
    ['👨‍👩‍👧 family', '👨‍👩‍👧 '],
    ['👨‍👩‍👧👩‍💻', '👨‍👩‍👧👩‍💻'],
    ['🇩🇪🇫🇷', '🇩🇪🇫🇷'],
    ['e\u0301clair', 'E\u0301C'],
    ['报告', '报告'],
    ['  ', '?'],
    ['', '?']
  ];
  for (const [name, label] of cases) {
    it(JSON.stringify(name), () => assert.equal(fallbackLabel({ name, extension: '.blend' }), label));
  }

  it('never leaves a lone surrogate', () => {
    for (const name of ['😀', '👍🏽ok', '🏳️‍🌈 flag']) {
      const label = fallbackLabel({ name, extension: '.x' });
      assert.ok(label.isWellFormed(), name);
      assert.ok(name.toUpperCase().startsWith(label), name);
    }
  });

  it('labels other categories by their fixed texts', () => {
    assert.equal(fallbackLabel({ name: '😀', category: 'application' }), 'APP');
    assert.equal(fallbackLabel({ name: 'x', isDirectory: true }), 'DIR');
    assert.equal(fallbackLabel({ name: 'x.pdf', extension: '.pdf' }), 'DOC');
    assert.equal(fallbackLabel({ name: 'x.zip', extension: '.zip' }), 'ZIP');
    assert.equal(fallbackLabel({ name: 'x.png', extension: '.png' }), 'IMG');
  });

  it('takes up to n graphemes', () => {
    assert.equal(firstGraphemes('abc', 0), '');
    assert.equal(firstGraphemes(null, 2), '');
    assert.equal(firstGraphemes('👍🏽ok', 1), '👍🏽');
  });
});
