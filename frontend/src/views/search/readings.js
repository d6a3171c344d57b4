// The pinyin readings the build generated from Unihan, read into a map on
// first use: the panel's first search pays for it, not the page's start.
import table from 'calventa-pinyin-readings';
import { createReadings } from './spell.js';

let readings = null;

export function pinyinReadings() {
  if (!readings) readings = createReadings(table);
  return readings;
}
