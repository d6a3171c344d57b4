// Path rules shared by the item views and the launcher. Paths come from the
// inventory with either separator, so both are understood everywhere.

function segments(path) {
  return String(path == null ? '' : path).replace(/\\/g, '/').split('/').filter((s) => s !== '');
}

export function lastPathSegment(path) {
  const parts = segments(path);
  return parts.length > 0 ? parts[parts.length - 1] : '';
}

// The last segment's extension from its last dot, lower-cased, with the dot.
export function pathExtension(path) {
  const name = lastPathSegment(path);
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? name.slice(dot).toLowerCase() : '';
}

// "file:///" + the path with forward slashes, percent-encoded the way
// encodeURI does; an unpaired surrogate cannot be encoded and gives nothing.
export function fileURIFromPath(path) {
  const text = String(path == null ? '' : path);
  if (text === '') return '';
  const rest = text.replace(/\\/g, '/').replace(/^\/+/, '');
  try {
    return 'file:///' + encodeURI(rest);
  } catch (err) {
    return '';
  }
}
