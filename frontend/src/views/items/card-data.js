// The plain data of an item card: its link, tooltip and drag payload.
import { fileURIFromPath } from '../shared/paths.js';

// Only file addresses become links; anything else the inventory might carry
// (a javascript: or http: text) is replaced by the path's own file URI.
export function itemFileURI(item) {
  const entry = item && typeof item === 'object' ? item : {};
  const given = typeof entry.pathURI === 'string' ? entry.pathURI : '';
  if (/^file:\/\//i.test(given)) return given;
  return fileURIFromPath(typeof entry.path === 'string' ? entry.path : '');
}

export function itemTooltip(item) {
  const name = item && item.name != null ? String(item.name) : '';
  const path = item && item.path != null ? String(item.path) : '';
  return name + '\n' + path;
}

// File managers copy from text/uri-list; text/plain carries the path for
// editors and terminals; DownloadURL is the form some browsers' targets read.
export function dragOutData(item) {
  const uri = itemFileURI(item);
  const path = item && typeof item.path === 'string' ? item.path : '';
  const data = [];
  if (uri) data.push(['text/uri-list', uri]);
  data.push(['text/plain', path]);
  if (uri && !(item && item.isDirectory === true)) {
    const name = item && item.name != null ? String(item.name) : '';
    data.push(['DownloadURL', 'application/octet-stream:' + name + ':' + uri]);
  }
  return data;
}
