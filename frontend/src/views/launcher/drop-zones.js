// Where a drop on a launcher tile goes. Pure: distances in the tile's
// on-screen pixels.

// 'before', 'after' or null (the middle of an application tile merges).
export function computeReorderMode(width, offset, draggedFolder) {
  if (!(width > 0)) return null;
  if (draggedFolder) return offset < width / 2 ? 'before' : 'after';
  const edge = Math.min((width * 28) / 100, 36);
  if (offset < edge) return 'before';
  if (offset > width - edge) return 'after';
  return null;
}

// dragged: { path, folderId }; tile: { kind: 'app', path } or { kind: 'folder', folderId, exists }.
// Returns { action: 'none' | 'self' | 'reorder' | 'moveIn' | 'merge', mode }.
export function decideDrop(dragged, tile, width, offset) {
  const draggedFolder = Boolean(dragged.folderId);
  if (!draggedFolder && !dragged.path) return { action: 'none' };
  if (draggedFolder && tile.kind === 'folder' && tile.folderId === dragged.folderId) return { action: 'self' };
  if (!draggedFolder && tile.kind === 'app' && tile.path === dragged.path) return { action: 'self' };
  const mode = computeReorderMode(width, offset, draggedFolder);
  if (mode) return { action: 'reorder', mode };
  if (draggedFolder) return { action: 'none' };
  if (tile.kind === 'folder') return tile.exists ? { action: 'moveIn' } : { action: 'none' };
  return { action: 'merge' };
}
