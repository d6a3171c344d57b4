// Where a file's label may be cut: its end (extension and a few characters
// before it) always stays, graphemes whole.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { splitNameForCut } from '../../../frontend/src/views/shared/text.js';

describe('name cut for room', () => {
  const cases = [
    ['Quarterly report final.pdf', 'Quarterly report fi', 'nal.pdf'],
    ['Quarterly report final.xlsx', 'Quarterly report fi', 'nal.xlsx'],
    ['a.txt', 'a.txt', ''],                        // too short to cut
    ['abcd.txt', 'abcd.txt', ''],
    ['abcde.txt', 'ab', 'cde.txt'],
    ['Projects', 'Projects', ''],                  // no extension
    ['.bashrc', '.bashrc', ''],                     // a leading dot is no extension
    ['notes.', 'notes.', ''],
    ['version 1.0 of the long plan', 'version 1.0 of the long plan', ''],  // a dot inside a long run
    ['季度报告最终版.docx', '季度报告', '最终版.docx'],
    ['family 👨‍👩‍👧👨‍👩‍👧.png', 'family', ' 👨‍👩‍👧👨‍👩‍👧.png'],   // emoji families whole
    [null, '', ''],
  ];
  for (const [name, stem, tail] of cases) {
    it(JSON.stringify(name), () => {
      const got = splitNameForCut(name);
      assert.deepEqual(got, { stem, tail });
      assert.equal(got.stem + got.tail, name == null ? '' : name, 'nothing lost');
    });
  }
});
