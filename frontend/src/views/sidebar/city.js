// Changing the weather city: a prompt, then one call while the city button
// is disabled; a city the controller cannot resolve is explained in an alert.
import { failureText } from './failure.js';

function errorText(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string' && err.message) return err.message;
  return err == null ? '' : String(err);
}

export function currentCityQuery(location) {
  const loc = location && typeof location === 'object' ? location : {};
  const pick = (v) => (typeof v === 'string' ? v.trim() : '');
  return pick(loc.query) || pick(loc.name);
}

export async function changeWeatherCity({
  location, host, applyState, prompt, alert, setBusy, t, log = console
}) {
  if (!host.has('SetSidebarWeatherLocation')) return;
  const answer = await prompt(t('sidebar.changeCityTitle'), t('sidebar.changeCityBody'), currentCityQuery(location),
    { placeholder: t('sidebar.changeCityPlaceholder') });
  const query = typeof answer === 'string' ? answer.trim() : '';
  if (!query) return;
  setBusy(true);
  try {
    applyState(await host.call('SetSidebarWeatherLocation', query));
  } catch (err) {
    log.error('SetSidebarWeatherLocation failed:', err);
    // Plain words in the alert; the host's own text went to the log above.
    await alert(t('sidebar.changeCityErrorTitle'), failureText('weather', errorText(err), t));
  } finally {
    setBusy(false);
  }
}
