// The item area (fifth column of the panel): category tabs, the desktop
// items, the search overlay and the scroll-to-top button. Owns #tabBar,
// #tabContent, #contentScroll, #itemFilter* and #scrollTopButton.
export {
  mount, update, renderItems, setItemViewHooks, currentFilter, closeSearch, updateIconsNote, onLocale,
  isSearchShown, searchWithText, prepareSearchSoon
} from './view.js';
