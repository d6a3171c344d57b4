// Which tile an arrow key reaches in a wrapped grid, from the tiles' boxes
// ({ left, top, width, height }) in reading order. Pure.

function centreX(r) {
  return r.left + r.width / 2;
}

function sameRow(a, b) {
  return Math.abs(a.top - b.top) < Math.max(1, Math.min(a.height, b.height) / 2);
}

// -1 when there is nothing that way.
export function gridStep(rects, from, direction) {
  if (from < 0 || from >= rects.length) return -1;
  if (direction === 'left') return from > 0 ? from - 1 : -1;
  if (direction === 'right') return from + 1 < rects.length ? from + 1 : -1;
  const here = rects[from];
  const step = direction === 'down' ? 1 : -1;
  // The next row that way, then its tile nearest under (or over) this one.
  let i = from + step;
  while (i >= 0 && i < rects.length && sameRow(rects[i], here)) i += step;
  if (i < 0 || i >= rects.length) return -1;
  const row = rects[i];
  let best = i;
  let bestDistance = Infinity;
  for (let j = i; j >= 0 && j < rects.length && sameRow(rects[j], row); j += step) {
    const distance = Math.abs(centreX(rects[j]) - centreX(here));
    if (distance < bestDistance) {
      best = j;
      bestDistance = distance;
    }
  }
  return best;
}
