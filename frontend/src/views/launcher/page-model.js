// The page's one folder model, on the page's local storage and host.
import { callHost, hasBinding } from '../../host.js';
import { t } from '../../i18n/index.js';
import { createFolderModel } from './folder-model.js';
import { pageStorage } from '../shared/page-storage.js';

export const model = createFolderModel({
  storage: pageStorage(),
  host: { call: callHost, has: hasBinding },
  t
});
