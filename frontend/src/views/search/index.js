// The page's one item search, shared by the item column and the launcher.
import { createItemSearch } from './item-search.js';
import { pinyinReadings } from './readings.js';
import { pageStorage } from '../shared/page-storage.js';
import { callHost, hasBinding } from '../../host.js';

export const itemSearch = createItemSearch({
  readings: pinyinReadings, storage: pageStorage(), host: { has: hasBinding, call: callHost }
});
