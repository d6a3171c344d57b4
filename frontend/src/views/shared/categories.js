// Category derivation, labels and the filter test of the panel's items.
import { normalizeText, firstGraphemes } from './text.js';

export const TAB_ORDER = ['folder', 'document', 'archive', 'image', 'other'];

export const DOCUMENT_EXTENSIONS = new Set([
  '.txt', '.md', '.rtf', '.pdf', '.doc', '.docx', '.wps', '.odt', '.xls', '.xlsx', '.csv', '.tsv',
  '.ods', '.ppt', '.pptx', '.odp'
]);
export const ARCHIVE_EXTENSIONS = new Set(['.zip', '.rar', '.7z', '.tar', '.gz', '.bz2', '.xz', '.cab', '.iso']);
export const IMAGE_EXTENSIONS = new Set([
  '.png', '.jpg', '.jpeg', '.bmp', '.gif', '.webp', '.svg', '.ico', '.tif', '.tiff', '.heic', '.avif'
]);
// A launcher file lying on a desktop: Windows shortcuts and freedesktop entries.
export const APPLICATION_EXTENSIONS = new Set(['.lnk', '.appref-ms', '.exe', '.url', '.desktop']);

const FALLBACK_LABELS = { application: 'APP', folder: 'DIR', document: 'DOC', archive: 'ZIP', image: 'IMG' };

function lower(value) {
  return typeof value === 'string' ? value.toLowerCase() : '';
}

export function deriveCategory(item) {
  const entry = item && typeof item === 'object' ? item : {};
  const category = lower(entry.category);
  if (category === 'application') return 'application';
  if (TAB_ORDER.includes(category)) return category;
  if (entry.isDirectory === true) return 'folder';
  if (entry.source === 'taskbar_pinned' || entry.source === 'start_pinned') return 'application';
  const extension = lower(entry.extension);
  if ((entry.source === 'user' || entry.source === 'public') && APPLICATION_EXTENSIONS.has(extension)) {
    return 'application';
  }
  if (DOCUMENT_EXTENSIONS.has(extension)) return 'document';
  if (ARCHIVE_EXTENSIONS.has(extension)) return 'archive';
  if (IMAGE_EXTENSIONS.has(extension)) return 'image';
  return 'other';
}

// Two user-perceived characters at most: never half of an emoji.
export function fallbackLabel(item) {
  const category = deriveCategory(item);
  if (FALLBACK_LABELS[category]) return FALLBACK_LABELS[category];
  const name = item && typeof item.name === 'string' ? item.name.trim() : '';
  return name ? firstGraphemes(name, 2).toUpperCase() : '?';
}

export function sourceLabelKey(source) {
  if (source === 'public') return 'source.publicDesktop';
  if (source === 'taskbar_pinned') return 'source.taskbar';
  if (source === 'start_pinned') return 'source.startMenu';
  return 'source.userDesktop';
}

export function categoryLabelKey(category) {
  if (category === 'application') return 'tab.application';
  return TAB_ORDER.includes(category) ? 'tab.' + category : 'tab.other';
}

// f is already normalized. Labels are in the active language, so typing a
// tab's or a source's name finds all its items.
export function matchesFilter(item, f, t) {
  if (!f) return true;
  const entry = item && typeof item === 'object' ? item : {};
  const text = [
    entry.name, entry.path, t(sourceLabelKey(entry.source)), t(categoryLabelKey(deriveCategory(entry)))
  ].map(normalizeText).join(' ');
  return text.includes(f);
}
