// What the weather card shows for a snapshot (ready, loading or failed) and
// the chosen place. Pure: texts come through t, times through the locale.
import { formatUpdatedTime, roundHalfUp } from './time-format.js';
import { weatherIcon } from './weather-icons.js';
import { failureText } from './failure.js';

export { weatherIcon };

function objectOr(value) {
  return value && typeof value === 'object' ? value : {};
}

function text(value) {
  return typeof value === 'string' ? value.trim() : '';
}

// The snapshot leaves zero numbers out, so an absent number is 0; a present
// value that is not a finite number is unknown ("--").
function numberText(value) {
  if (value === undefined || value === null) return String(0);
  if (typeof value !== 'number' || !Number.isFinite(value)) return '--';
  return String(roundHalfUp(value));
}

export function formatTemperature(value) {
  return numberText(value) + '°';
}

// The text before the first comma: "Shanghai, China" → "Shanghai".
export function weatherCityLabel(weather, location) {
  const w = objectOr(weather);
  const loc = objectOr(location);
  const full = text(w.locationLabel) || text(loc.name) || text(loc.query);
  const city = full.split(',')[0].trim();
  return city || '--';
}

export function weatherCardModel(weather, location, { t, locale }) {
  const w = objectOr(weather);
  const ready = w.ready === true;
  const error = text(w.error);
  const model = {
    city: weatherCityLabel(w, location),
    icon: weatherIcon(w.iconKey),
    temperature: '--°',
    condition: error ? t('sidebar.weatherUnavailable') : t('sidebar.weatherLoading'),
    range: '-- / --',
    feelsLike: '--',
    wind: '--',
    rainChance: '--',
    meta: '',
    detail: ''
  };
  if (ready) {
    model.temperature = formatTemperature(w.temperatureC);
    model.condition = t('weather.condition.' + (text(w.conditionKey) || 'unknown'));
    model.range = formatTemperature(w.temperatureMaxC) + ' / ' + formatTemperature(w.temperatureMinC);
    model.feelsLike = formatTemperature(w.apparentTemperatureC);
    model.wind = numberText(w.windSpeedKph) + ' km/h';
    model.rainChance = numberText(w.precipitationProbability) + '%';
  }
  if (error && !ready) {
    // Plain words on the card; the host's own text stays for the tooltip and the log.
    model.meta = failureText('weather', error, t);
    model.detail = error;
  } else if (w.updatedUnix) {
    model.meta = t('sidebar.weatherUpdated', { time: formatUpdatedTime(w.updatedUnix, locale) });
  } else {
    model.meta = t('sidebar.weatherUnavailable');
  }
  return model;
}
