// The panel from the keyboard: typing with no field focused searches,
// Escape with nothing open folds the panel, arrows walk the tiles of the
// focused grid, Tab goes from the launcher to the tab bar to the items.
// The mouse keeps all it did.
import { byId } from '../dom.js';
import { callHost } from '../host.js';
import { liveDialog } from './launcher/folder-dialog.js';
import { gridStep } from './grid-step.js';

// The three places Tab moves between, in the order they are on screen, and
// what can hold the focus in each.
const REGIONS = [
  { id: 'appSidebar', tiles: '.launcher-card__main' },
  { id: 'tabBar', tiles: '.tab-button' },
  { id: 'tabContent', tiles: '.desktop-item' }
];

function panelShown() {
  const view = byId('panelView');
  return Boolean(view) && !view.hidden;
}

function somethingModal() {
  const modal = byId('panelModal');
  return (modal && !modal.hidden) || Boolean(liveDialog());
}

const TEXT_INPUTS = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

function textFieldFocused() {
  const node = document.activeElement;
  if (!node || node === document.body) return false;
  if (node.isContentEditable || node.tagName === 'TEXTAREA') return true;
  return node.tagName === 'INPUT' && TEXT_INPUTS.has((node.getAttribute('type') || 'text').toLowerCase());
}

// One character that types (a letter, a digit, a Chinese character from an
// input method's commit), with no shortcut modifier.
function printableKey(event) {
  if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing) return false;
  return typeof event.key === 'string' && Array.from(event.key).length === 1;
}

function regionOf(node) {
  for (const region of REGIONS) {
    const root = byId(region.id);
    if (root && node && root.contains(node)) return { region, root };
  }
  return null;
}

function tilesOf(region, root) {
  return Array.from(root.querySelectorAll(region.tiles)).filter((tile) => !tile.closest('[hidden]'));
}

function focusTile(tile) {
  if (!tile) return false;
  tile.focus({ preventScroll: true });
  tile.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  return true;
}

// Where the focus goes on entering a region: its active tab, the tile last
// focused there, else its first.
const lastFocused = new Map();

function entryTile(region, root) {
  const tiles = tilesOf(region, root);
  if (region.id === 'tabBar') return tiles.find((tile) => tile.getAttribute('aria-selected') === 'true') || tiles[0];
  const last = lastFocused.get(region.id);
  return last && root.contains(last) && tiles.includes(last) ? last : tiles[0];
}

function moveBetweenRegions(event, at) {
  const index = REGIONS.indexOf(at.region);
  const step = event.shiftKey ? -1 : 1;
  for (let i = index + step; i >= 0 && i < REGIONS.length; i += step) {
    const region = REGIONS[i];
    const root = byId(region.id);
    const tile = root ? entryTile(region, root) : null;
    if (tile) {
      event.preventDefault();
      focusTile(tile);
      return;
    }
  }
  // Past the last region the focus comes round to the first.
  if (!event.shiftKey) {
    const root = byId(REGIONS[0].id);
    const tile = root ? entryTile(REGIONS[0], root) : null;
    if (tile) {
      event.preventDefault();
      focusTile(tile);
    }
  }
}

const ARROWS = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down' };

function moveInRegion(event, at) {
  const tiles = tilesOf(at.region, at.root);
  const from = tiles.indexOf(event.target.closest(at.region.tiles));
  if (from < 0) return;
  const rects = tiles.map((tile) => tile.getBoundingClientRect());
  const to = gridStep(rects, from, ARROWS[event.key]);
  if (to < 0 || to === from) return;
  event.preventDefault();
  focusTile(tiles[to]);
}

// search: { shown(), typed(text, keyTime) }
export function attachPanelKeys({ search, win = window }) {
  win.document.addEventListener('focusin', (event) => {
    const at = regionOf(event.target);
    if (at) lastFocused.set(at.region.id, event.target.closest(at.region.tiles));
  });
  win.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || !panelShown() || somethingModal() || textFieldFocused()) return;
    const focused = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
    if (printableKey(event)) {
      // Space still presses the focused button or card.
      if (event.key === ' ' && focused) return;
      event.preventDefault();
      search.typed(event.key, event.timeStamp);
      return;
    }
    if (event.key === 'Escape') {
      if (search.shown()) return;
      event.preventDefault();
      callHost('CollapsePanel').catch((err) => console.error('CollapsePanel failed:', err));
      return;
    }
    const at = focused ? regionOf(focused) : null;
    if (event.key === 'Tab' && at) {
      moveBetweenRegions(event, at);
      return;
    }
    if (!ARROWS[event.key] || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return;
    if (at) {
      moveInRegion(event, at);
      return;
    }
    // Nothing focused yet: the arrows start on the current tab's first item.
    if (!focused) {
      const items = REGIONS[2];
      const root = byId(items.id);
      if (root && focusTile(entryTile(items, root))) event.preventDefault();
    }
  });
}
