import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createIconsNote, iconsNoteDue, ICONS_NOTE_KEY } from '../../../frontend/src/views/items/icons-note.js';
import { memoryStorage, recordingLog, translator } from './lib/fakes.mjs';

describe('the hidden-icons note', () => {
  it('is due only in the panel, with the icons hidden, when not yet shown', () => {
    const cases = [
      [{ desktopIconsHidden: true, viewMode: 'panel' }, false, true],
      [{ desktopIconsHidden: true, viewMode: 'panel' }, true, false],
      [{ desktopIconsHidden: true, viewMode: 'orb' }, false, false],
      [{ desktopIconsHidden: false, viewMode: 'panel' }, false, false],
      [null, false, false]
    ];
    for (const [state, shown, due] of cases) assert.equal(iconsNoteDue(state, shown), due, JSON.stringify([state, shown]));
  });
});
