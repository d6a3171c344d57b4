// The organize command from the button to the done alert. Dialogs, texts and
// rendering are handed in, so the whole flow runs without a page.
import { getApplicationItems } from './launcher-order.js';
import { applyOrganize, classifyApplication, planOrganize, summarizeGroups } from './organize.js';

function errorText(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string' && err.message) return err.message;
  return err == null ? '' : String(err);
}

// env: { model, getItems, t, locale, platform, roots, dialogs: { alert, confirm }, render, log }.
// Resolves with what happened: 'empty', 'noNew', 'cancelled', 'done' or 'failed'.
export async function organizeApplicationsByCategory(env) {
  const { model, t, dialogs, log = console } = env;
  const title = t('dialog.organize.title');
  try {
    await model.ensureLoaded();
    const apps = getApplicationItems(env.getItems());
    if (apps.length === 0) {
      await dialogs.alert(title, t('dialog.organize.empty'));
      return 'empty';
    }
    const classify = (app) => classifyApplication(app, { platform: env.platform, roots: env.roots || [] });
    const plan = planOrganize(apps, model.folders, classify);
    if (plan.groups.length === 0) {
      const detail = plan.unmatched > 0
        ? t('dialog.organize.noNewDetailUnmatched', { count: plan.unmatched })
        : t('dialog.organize.noNewDetailAllInFolder');
      await dialogs.alert(title, t('dialog.organize.noNew', { detail }));
      return 'noNew';
    }
    const summary = summarizeGroups(plan.groups, env.locale, t);
    const confirmed = await dialogs.confirm(title, t('dialog.organize.confirmBody', { summary }),
      { confirmLabel: t('dialog.organize.confirmAction') });
    if (!confirmed) return 'cancelled';
    // The folders may have changed while the question was open.
    const fresh = planOrganize(getApplicationItems(env.getItems()), model.folders, classify);
    const result = applyOrganize(model.folders, model.order, fresh.groups, Object.assign({ t }, model.context()));
    await model.commitOrganized(result);
    env.render();
    const skipped = fresh.unmatched > 0 ? t('dialog.organize.skippedSuffix', { count: fresh.unmatched }) : '';
    await dialogs.alert(t('dialog.organize.doneTitle'), t('dialog.organize.doneBody', {
      moved: result.moved, groups: result.groups, created: result.created, skipped
    }));
    return 'done';
  } catch (err) {
    log.error('Organizing applications failed:', err);
    await dialogs.alert(t('dialog.organize.failed'), errorText(err));
    return 'failed';
  }
}
