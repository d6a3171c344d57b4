import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { weatherCardModel, weatherIcon, formatTemperature } from '../../../frontend/src/views/sidebar/weather.js';
import { WEATHER_DRAWINGS } from '../../../frontend/src/views/sidebar/weather-icons.js';
import { failureKind } from '../../../frontend/src/views/sidebar/failure.js';
import { formatRelativeTime } from '../../../frontend/src/views/sidebar/time-format.js';
import { translator } from './lib/fakes.mjs';

const en = { t: translator('en-US'), locale: 'en-US' };
const zh = { t: translator('zh-CN'), locale: 'zh-CN' };
const updated = new Date(2026, 2, 28, 9, 5).getTime() / 1000;

const READY = {
  ready: true, loading: false, updatedUnix: updated, locationLabel: 'Shanghai, China',
  conditionKey: 'partlyCloudy', iconKey: 'sunCloud', temperatureC: 22.4, apparentTemperatureC: 23.5,
  temperatureMaxC: 25.3, temperatureMinC: -0.5, windSpeedKph: 11.5, precipitationProbability: 40, isDay: true
};

describe('weather card', () => {
  it('ready: every field', () => {
    const m = weatherCardModel(READY, { query: 'Shanghai' }, en);
    assert.deepEqual(m, {
      city: 'Shanghai', icon: 'sunCloud', temperature: '22°', condition: 'Partly cloudy',
      range: '25° / 0°', feelsLike: '24°', wind: '12 km/h', rainChance: '40%', meta: 'Updated 09:05 AM', detail: ''
    });
    assert.equal(weatherCardModel(READY, {}, zh).meta, '更新于 09:05');
  });

  it('ready at exactly 0 °C: absent numbers count as 0', () => {
    const m = weatherCardModel({ ready: true, updatedUnix: updated, iconKey: 'moon' }, {}, en);
    assert.equal(m.temperature, '0°');
    assert.equal(m.range, '0° / 0°');
    assert.equal(m.feelsLike, '0°');
    assert.equal(m.wind, '0 km/h');
    assert.equal(m.rainChance, '0%');
    assert.equal(m.condition, 'Updating weather', 'no condition key reads as unknown');
    assert.equal(m.icon, 'moon');
  });

  it('a present value that is not a number shows --', () => {
    const m = weatherCardModel(Object.assign({}, READY, { temperatureC: 'warm', windSpeedKph: null }), {}, en);
    assert.equal(m.temperature, '--°');
    assert.equal(m.wind, '0 km/h');
  });

  it('loading: placeholders and the loading text', () => {
    const m = weatherCardModel({ ready: false, loading: true }, { name: 'Tokyo' }, en);
    assert.deepEqual(m, {
      city: 'Tokyo', icon: 'cloud', temperature: '--°', condition: 'Refreshing weather', range: '-- / --',
      feelsLike: '--', wind: '--', rainChance: '--', meta: 'Weather is temporarily unavailable.', detail: ''
    });
  });

  it('error without data: unavailable, the failure in plain words, the text kept as detail', () => {
    const m = weatherCardModel({ ready: false, error: 'no location matched "Atlantis"' }, { query: 'Atlantis' }, zh);
    assert.equal(m.condition, '天气暂时不可用');
    assert.equal(m.meta, '没有找到这个城市，请换个名称试试。');
    assert.equal(m.detail, 'no location matched "Atlantis"');
    assert.equal(m.temperature, '--°');
    assert.equal(m.city, 'Atlantis');
  });

  it('error with older data: the data stays and the meta line shows the last update', () => {
    const m = weatherCardModel(Object.assign({}, READY, { error: 'timeout' }), {}, en);
    assert.equal(m.temperature, '22°');
    assert.equal(m.meta, 'Updated 09:05 AM');
  });

  it('before any snapshot', () => {
    const m = weatherCardModel(undefined, undefined, en);
    assert.equal(m.city, '--');
    assert.equal(m.icon, 'cloud');
    assert.equal(m.condition, 'Refreshing weather');
  });

  // Each kind of failure the host reports, by its own text, in both languages:
  // no URL and no library text reaches the card.
  const failures = [
    ['get "https://geocoding.example/v1/search?name=Paris": Could not resolve host: geocoding.example', 'offline',
      "Can't reach the weather service. Check your connection, then refresh.", '无法连接天气服务。请检查网络后刷新。'],
    ['get "https://api.example/v1/forecast": Timeout was reached', 'offline', null, null],
    ['get "https://api.example/v1/forecast": Failed to connect to api.example port 443: Connection refused', 'offline', null, null],
    ['unexpected status 503 Service Unavailable', 'service',
      'The weather service answered with an error. Try again later.', '天气服务返回了错误，请稍后再试。'],
    ['decode weather response: [json.exception.parse_error.101] parse error', 'service', null, null],
    ['no weather location matched "Atlantis"', 'notFound', 'No city of that name was found. Try another name.', null],
    ['something nobody foresaw', 'unknown', 'Weather is temporarily unavailable.', '天气暂时不可用。'],
    ['', 'unknown', null, null]
  ];
  for (const [error, kind, english, chinese] of failures) {
    it(`failure ${JSON.stringify(error.slice(0, 40))} reads as ${kind}`, () => {
      assert.equal(failureKind(error), kind);
      if (!error) return;
      const m = weatherCardModel({ ready: false, error }, {}, en);
      if (english) assert.equal(m.meta, english);
      assert.ok(!/https?:|get "|\[json/.test(m.meta), m.meta);
      assert.equal(m.detail, error);
      if (chinese) assert.equal(weatherCardModel({ ready: false, error }, {}, zh).meta, chinese);
    });
  }

  const cities = [
    { weather: { locationLabel: 'Enschede, Overijssel, Netherlands' }, loc: {}, want: 'Enschede' },
    { weather: { locationLabel: '  ' }, loc: { name: 'Salamanca', query: 'sal' }, want: 'Salamanca' },
    { weather: {}, loc: { query: 'Paris, FR' }, want: 'Paris' },
    { weather: {}, loc: {}, want: '--' },
    { weather: { locationLabel: ', Nowhere' }, loc: {}, want: '--' }
  ];
  for (const c of cities) {
    it(`city button: ${JSON.stringify(c.weather.locationLabel || c.loc)} → ${c.want}`, () => {
      assert.equal(weatherCardModel(c.weather, c.loc, en).city, c.want);
    });
  }

  it('icon table', () => {
    // Drawings of the page's own, never characters a font may lack.
    const table = { sun: 'sun', moon: 'moon', sunCloud: 'sunCloud', moonCloud: 'moonCloud', fog: 'fog', rain: 'rain',
      snow: 'snow', storm: 'storm', hail: 'cloud', '': 'cloud', toString: 'cloud', constructor: 'cloud' };
    for (const [key, drawing] of Object.entries(table)) {
      assert.equal(weatherIcon(key), drawing, key);
      assert.ok(WEATHER_DRAWINGS[drawing].length > 0, key);
    }
    assert.equal(weatherIcon(undefined), 'cloud');
  });

  it('temperatures round halves up', () => {
    assert.equal(formatTemperature(-1.5), '-1°');
    assert.equal(formatTemperature(2.5), '3°');
    assert.equal(formatTemperature(-0.4), '0°');
  });
});

describe('relative times at their boundaries', () => {
  const now = 1774690000000;
  const cases = [
    [-59, '59 seconds ago', '59秒钟前'],
    [-60, '1 minute ago', '1分钟前'],
    [-90, '1 minute ago', '1分钟前'],
    [-3599, '60 minutes ago', '60分钟前'],
    [-3600, '1 hour ago', '1小时前'],
    [-86399, '24 hours ago', '24小时前'],
    [-86400, 'yesterday', '昨天'],
    [-30 * 3600, 'yesterday', '昨天'],
    [-172800, '2 days ago', '前天'],
    [0, 'now', '现在'],
    [90, 'in 2 minutes', '2分钟后']
  ];
  for (const [delta, english, chinese] of cases) {
    it(`${delta} s`, () => {
      assert.equal(formatRelativeTime(now / 1000 + delta, now, 'en-US'), english);
      assert.equal(formatRelativeTime(now / 1000 + delta, now, 'zh-CN'), chinese);
    });
  }
  it('missing, zero or negative times give no text', () => {
    for (const value of [undefined, null, 0, -5, 'x', Number.NaN]) assert.equal(formatRelativeTime(value, now, 'en-US'), '');
  });
});
