// The information sidebar on screen: clock and date, the settings gear, the
// weather card with its city prompt, and the news chips, stories and refresh.
// The decisions live in the pure modules next to it; this file draws them
// and wires the controls. Every text from a snapshot goes in as text.
import { byId, el, setText } from '../../dom.js';
import { t } from '../../i18n/index.js';
import { callHost, hasBinding } from '../../host.js';
import { panelAlert, panelPrompt } from '../../dialogs.js';
import { detachedStore } from '../../state.js';
import { createMinuteClock } from './minute-clock.js';
import { formatClockTime, formatRelativeTime, formatSidebarDate } from './time-format.js';
import { weatherCardModel } from './weather.js';
import { renderWeatherIcon } from './weather-icons.js';
import {
  chooseActiveCategory, createCategoryMemory, newsChips, newsListModel, newsMetaText, newsFailureDetail, pickNewsCategory,
  selectedNewsCategories
} from './news.js';
import { createSingleFlight } from './single-flight.js';
import { changeWeatherCity } from './city.js';

const host = { has: hasBinding, call: callHost };
// The page's condition, as main hands it in at mount.
let store = detachedStore;

let memory = null;
let clock = null;
let refresh = null;
let cityBusy = false;
let viewMode = '';
// The relative-time labels on screen, refreshed with the clock each minute.
let timeLabels = [];

function storage() {
  try {
    return window.localStorage;
  } catch (err) {
    return null;
  }
}

// A change answers without a state: the state that shows it arrives as a
// numbered push, in order with every other.
const replyCarriesNoState = () => {};

function sidebarOf(state) {
  const s = state && typeof state === 'object' ? state : {};
  const sidebar = s.sidebar && typeof s.sidebar === 'object' ? s.sidebar : {};
  const settings = s.sidebarSettings && typeof s.sidebarSettings === 'object' ? s.sidebarSettings : {};
  return { weather: sidebar.weather, news: sidebar.news, settings };
}

// --- clock -------------------------------------------------------------------

function drawClock(date) {
  setText(byId('sidebarClock'), formatClockTime(date, store.locale));
  setText(byId('sidebarDate'), formatSidebarDate(date, store.locale));
  const nowMs = date.getTime();
  for (const label of timeLabels) setText(label.node, formatRelativeTime(label.publishedUnix, nowMs, store.locale));
}

// Ticks only while the panel is on screen.
function syncClockActivity() {
  if (!clock) return;
  const visible = typeof document.visibilityState !== 'string' || document.visibilityState !== 'hidden';
  clock.setActive(viewMode === 'panel' && visible);
}

// --- weather -----------------------------------------------------------------

// A failure's own text, kept for whoever hovers to ask.
function setDetail(node, detail) {
  if (!node) return;
  if (detail) {
    if (node.getAttribute('title') !== detail) node.setAttribute('title', detail);
  } else if (node.hasAttribute('title')) {
    node.removeAttribute('title');
  }
}

function renderWeather(weather, location) {
  const m = weatherCardModel(weather, location, { t, locale: store.locale });
  setText(byId('sidebarWeatherLocationButton'), m.city);
  renderWeatherIcon(byId('sidebarWeatherIcon'), m.icon);
  setText(byId('sidebarWeatherTemp'), m.temperature);
  setText(byId('sidebarWeatherCondition'), m.condition);
  setText(byId('sidebarWeatherRange'), m.range);
  setText(byId('sidebarWeatherFeelsLike'), m.feelsLike);
  setText(byId('sidebarWeatherWind'), m.wind);
  setText(byId('sidebarWeatherRainChance'), m.rainChance);
  setText(byId('sidebarWeatherMeta'), m.meta);
  setDetail(byId('sidebarWeatherMeta'), m.detail);
}

function changeCity() {
  if (cityBusy) return;
  const button = byId('sidebarWeatherLocationButton');
  changeWeatherCity({
    location: sidebarOf(store.state).settings.weatherLocation,
    host,
    applyState: replyCarriesNoState,
    prompt: panelPrompt,
    alert: panelAlert,
    setBusy(busy) {
      cityBusy = busy;
      if (button) button.disabled = busy;
    },
    t
  }).catch((err) => { console.error('Changing the weather city failed:', err); });
}

// --- news --------------------------------------------------------------------

function openStory(url) {
  if (!url || !hasBinding('OpenExternalURL')) return;
  callHost('OpenExternalURL', url).catch((err) => { console.error('OpenExternalURL failed:', err); });
}

function renderChips(active) {
  const box = byId('sidebarNewsSubscriptions');
  if (!box) return;
  box.replaceChildren(...newsChips(active, t).map((chip) => {
    const button = el('button', {
      class: 'news-subscriptions__chip' + (chip.active ? ' news-subscriptions__chip--active' : ''),
      type: 'button',
      'aria-pressed': chip.active ? 'true' : 'false',
      'data-category': chip.key,
      // Six equal columns cut the longer English names.
      title: chip.label
    }, chip.label);
    button.addEventListener('click', () => pickCategory(chip.key));
    return button;
  }));
}

function renderStories(news, active) {
  const list = byId('sidebarNewsList');
  if (!list) return;
  const nowMs = Date.now();
  const model = newsListModel(news, active, { t, locale: store.locale, nowMs });
  timeLabels = [];
  if (model.emptyText) {
    list.replaceChildren(el('li', { class: 'news-list__row' }, el('p', { class: 'news-list__empty' }, model.emptyText)));
    return;
  }
  list.replaceChildren(...model.stories.map((story) => {
    const time = el('span', { class: 'news-list__time' }, story.relativeTime);
    timeLabels.push({ node: time, publishedUnix: story.publishedUnix });
    const button = el('button', { class: 'news-list__item', type: 'button', title: story.title },
      el('span', { class: 'news-list__title' }, story.title),
      el('span', { class: 'news-list__meta' },
        el('span', { class: 'news-list__badges' },
          el('span', { class: 'news-pill' }, story.categoryLabel),
          story.source ? el('span', { class: 'news-pill news-pill--source' }, story.source) : null),
        time));
    button.addEventListener('click', () => openStory(story.url));
    return el('li', { class: 'news-list__row' }, button);
  }));
}

export function renderSidebar(state) {
  const { weather, news, settings } = sidebarOf(state);
  const selected = selectedNewsCategories(settings);
  const active = chooseActiveCategory(memory ? memory.value : '', news, selected);
  if (memory) memory.set(active);
  renderWeather(weather, settings.weatherLocation);
  renderChips(active);
  renderStories(news, active);
  setText(byId('sidebarNewsMeta'), newsMetaText(news, { t, locale: store.locale }));
  setDetail(byId('sidebarNewsMeta'), newsFailureDetail(news));
}

function pickCategory(key) {
  const { settings } = sidebarOf(store.state);
  pickNewsCategory(key, {
    selected: selectedNewsCategories(settings),
    memory,
    host,
    applyState: replyCarriesNoState,
    rerender: () => renderSidebar(store.state)
  });
}

// --- wiring ------------------------------------------------------------------

export function mount(pageStore = detachedStore) {
  store = pageStore;
  memory = createCategoryMemory(storage());
  clock = createMinuteClock({ onTick: drawClock });
  const refreshButton = byId('sidebarRefreshButton');
  refresh = createSingleFlight(
    () => callHost('RefreshSidebar'),
    { label: 'RefreshSidebar', onBusy: (busy) => { if (refreshButton) refreshButton.disabled = busy; } });
  if (refreshButton) {
    refreshButton.addEventListener('click', () => {
      if (hasBinding('RefreshSidebar')) refresh.trigger();
    });
  }
  const cityButton = byId('sidebarWeatherLocationButton');
  if (cityButton) cityButton.addEventListener('click', changeCity);
  const gear = byId('sidebarOpenSettingsButton');
  if (gear) {
    gear.addEventListener('click', () => {
      if (!hasBinding('OpenSettingsWindow')) return;
      callHost('OpenSettingsWindow').catch((err) => { console.error('OpenSettingsWindow failed:', err); });
    });
  }
  document.addEventListener('visibilitychange', syncClockActivity);
}

// The clock's texts at start-up; its timer runs while the panel shows.
export function startClock() {
  if (clock) clock.refresh();
}

export function onLocale() {
  if (clock) clock.refresh();
}

export function update(state) {
  viewMode = state && typeof state.viewMode === 'string' ? state.viewMode : '';
  syncClockActivity();
  renderSidebar(state);
}
