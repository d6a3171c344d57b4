// The tab bar and the tab content of the item column.
import { renderItemGrid, releaseGrids } from './cards.js';

// Each keystroke redraws the search's list: its first frame holds about a
// screen of rows, and the list grows after it and as it scrolls.
export const SEARCH_BATCH = 16;

export function renderTabBar(tabBar, buttons, t) {
  const fragment = document.createDocumentFragment();
  for (const model of buttons) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tab-button' + (model.active ? ' tab-button--active' : '') + (model.match ? ' tab-button--match' : '');
    button.dataset.tab = model.key;
    button.setAttribute('role', 'tab');
    button.setAttribute('aria-selected', model.active ? 'true' : 'false');
    const label = document.createElement('span');
    label.className = 'tab-button__label';
    label.textContent = t(model.labelKey);
    button.appendChild(label);
    if (model.count > 0) {
      const count = document.createElement('span');
      count.className = 'tab-button__count';
      count.textContent = String(model.count);
      button.appendChild(count);
    }
    fragment.appendChild(button);
  }
  tabBar.replaceChildren(fragment);
}

function sectionHeader(prefix, title, count) {
  const header = document.createElement('header');
  header.className = prefix + '__header';
  const titleEl = document.createElement('h3');
  titleEl.className = prefix + '__title';
  titleEl.textContent = title;
  const countEl = document.createElement('span');
  countEl.className = prefix + '__count';
  countEl.textContent = String(count);
  header.append(titleEl, countEl);
  return header;
}

// A sentence where a list would be blank.
function emptyNote(className, text) {
  const note = document.createElement('p');
  note.className = className;
  note.textContent = text;
  return note;
}

// Without a filter one grid of the active tab (a sentence for an empty tab);
// with one, a section per tab that has matches.
// scrollRoot: the element that scrolls the content.
export function renderTabContent(tabContent, content, t, scrollRoot = null) {
  releaseGrids(tabContent);
  const grid = (items, className, batch) => renderItemGrid(items, className, { container: tabContent, scrollRoot, batch });
  if (content.kind === 'grid') {
    tabContent.replaceChildren(content.items.length > 0
      ? grid(content.items)
      : emptyNote('panel-tab-empty', t('tab.empty', { tab: t(content.labelKey) })));
    return;
  }
  if (content.sections.length === 0) {
    tabContent.replaceChildren(emptyNote('panel-tab-empty', t('search.empty')));
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const section of content.sections) {
    const element = document.createElement('section');
    element.className = 'tab-section';
    element.id = 'tab-section-' + section.key;
    element.append(sectionHeader('tab-section', t(section.labelKey), section.items.length), grid(section.items));
    fragment.appendChild(element);
  }
  tabContent.replaceChildren(fragment);
}

// The search results: applications first, as ordinary item cards.
export function renderSearchResults(results, sections, t) {
  releaseGrids(results);
  if (sections.length === 0) {
    results.replaceChildren(emptyNote('panel-search-empty', t('search.empty')));
    return;
  }
  const fragment = document.createDocumentFragment();
  for (const section of sections) {
    const element = document.createElement('section');
    element.className = 'panel-search-section';
    element.dataset.category = section.key;
    element.setAttribute('role', 'group');
    element.setAttribute('aria-label', t(section.labelKey));
    element.append(
      sectionHeader('panel-search-section', t(section.labelKey), section.items.length),
      renderItemGrid(section.items, 'panel-search-section__grid', { container: results, scrollRoot: results, role: 'option', batch: SEARCH_BATCH })
    );
    fragment.appendChild(element);
  }
  results.replaceChildren(fragment);
}
