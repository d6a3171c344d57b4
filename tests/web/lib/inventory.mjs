// A synthetic desktop of about 300 items for the item views' tests: every
// category, applications of every source, hostile names (markup, quotes,
// javascript:), emoji and Chinese names, items with and without icons.
// Deterministic: the same list every time.

const HOME = '/home/tester/Desktop';
const PUBLIC = '/usr/share/calventa-public';
// A 1x1 transparent PNG.
export const TINY_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

function fileURI(path) {
  return 'file://' + path.split('/').map((s) => encodeURIComponent(s)).join('/');
}

function extensionOf(name, isDirectory) {
  if (isDirectory) return '';
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot).toLowerCase() : '';
}

export function makeItem(name, { source = 'user', category = '', isDirectory = false, icon = false, dir, extension } = {}) {
  const base = dir || (source === 'public' ? PUBLIC : HOME);
  const path = base + '/' + name;
  return {
    id: path, name, path, pathURI: fileURI(path), source,
    kind: isDirectory ? 'folder' : 'file', category,
    extension: extension !== undefined ? extension : extensionOf(name, isDirectory),
    isDirectory, modifiedUnix: 1700000000, iconDataURI: icon ? TINY_PNG : ''
  };
}

export const HOSTILE_NAMES = [
  '<img src=x onerror="window.__pwned=1">.txt',
  'javascript:window.__pwned=2',
  '"quoted" & \'apos\' <b>bold</b>.md',
  '😀 smile.blend',
  '👨‍👩‍👧 family',
  '🇩🇪flag.xyz',
  '报告 2024.pdf',
  'e\u0301clair.note'
];

export function syntheticInventory() {
  const items = [];
  const pad = (n) => String(n).padStart(3, '0');
  // Folders, one named like a document.
  items.push(makeItem('x.pdf', { isDirectory: true, category: '', extension: '.pdf' }));
  for (let i = 0; i < 39; i += 1) items.push(makeItem('Folder ' + pad(i), { isDirectory: true, category: 'folder', icon: i % 2 === 0 }));
  const docs = ['.pdf', '.txt', '.md', '.docx', '.xlsx', '.odt', '.csv', '.pptx'];
  for (let i = 0; i < 60; i += 1) {
    const ext = docs[i % docs.length];
    items.push(makeItem('Document ' + pad(i) + ext, { category: 'document', icon: i % 3 === 0 }));
  }
  const archives = ['.zip', '.tar', '.gz', '.7z', '.xz'];
  for (let i = 0; i < 30; i += 1) items.push(makeItem('Archive ' + pad(i) + archives[i % archives.length], { category: 'archive' }));
  const images = ['.png', '.jpg', '.svg', '.webp'];
  for (let i = 0; i < 50; i += 1) items.push(makeItem('Image ' + pad(i) + images[i % images.length], { category: 'image', icon: true }));
  for (let i = 0; i < 60; i += 1) items.push(makeItem('Other ' + pad(i) + '.blend', { category: 'other' }));
  // Applications: launchers on the desktop, a public shortcut without a
  // category, pinned ones.
  for (let i = 0; i < 30; i += 1) items.push(makeItem('App ' + pad(i) + '.desktop', { category: 'application', icon: i % 2 === 0 }));
  items.push(makeItem('Public Tool.lnk', { source: 'public', category: '' }));
  items.push(makeItem('Stray.lnk', { source: 'snapshot', category: '' }));
  for (let i = 0; i < 19; i += 1) {
    items.push(makeItem('Pinned ' + pad(i) + '.desktop', {
      source: i % 2 ? 'taskbar_pinned' : 'start_pinned', category: '', dir: '/usr/share/applications', icon: true
    }));
  }
  // Hostile and international names, categorised by the derivation.
  for (const name of HOSTILE_NAMES) items.push(makeItem(name, { category: '' }));
  return items;
}

// The expected derived category of every item in syntheticInventory().
export function expectedCounts() {
  return { folder: 40, document: 60 + 3, archive: 30, image: 50, other: 60 + 1 + 5 };
}
