// The test bundle's entry: the page as main.js starts it, plus window.__page
// with what the browser tests look at. Bundled by the harness with the same
// esbuild call as the build; never shipped.
import '../../../frontend/src/main.js';
import * as i18n from '../../../frontend/src/i18n/index.js';
import { applyStaticTranslations, parseI18nAttributeList } from '../../../frontend/src/i18n/apply.js';
import { setLocale } from '../../../frontend/src/locale.js';
import * as state from '../../../frontend/src/state.js';
import { syncAdaptiveLayout } from '../../../frontend/src/layout.js';
import { setOrbOffset } from '../../../frontend/src/views/orb.js';
import { setViewMode } from '../../../frontend/src/views/panel.js';
import * as dialogs from '../../../frontend/src/dialogs.js';
import * as launcher from '../../../frontend/src/views/launcher/index.js';

window.__page = {
  I18N_DICTIONARIES: i18n.I18N_DICTIONARIES,
  t: i18n.t,
  normalizeLocale: i18n.normalizeLocale,
  setLocale,
  applyStaticTranslations,
  parseI18nAttributeList,
  updateState: state.updateState,
  syncAdaptiveLayout,
  setOrbOffset,
  setViewMode,
  panelAlert: dialogs.panelAlert,
  panelConfirm: dialogs.panelConfirm,
  panelPrompt: dialogs.panelPrompt,
  get latestState() { return state.latestState; },
  get activeLocale() { return i18n.activeLocale; },
  get appFolders() { return launcher.model.folders; },
  launcher,
  get panelModalQueueLength() { return dialogs.panelModalQueueLength(); }
};
