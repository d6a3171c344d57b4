// The weather card's condition pictures as the page's own drawings: an emoji
// character is a missing-glyph box on a machine without an emoji font.
const SVG_NS = 'http://www.w3.org/2000/svg';

const SUN = '#f2b01e';
const MOON = '#c7d2e8';
const CLOUD = '#b3c0d4';
const WATER = '#3b82d6';
const BOLT = '#f2b01e';

const CLOUD_PATH = 'M7 19h10.5a4.5 4.5 0 0 0 .7-8.95A6 6 0 0 0 6.6 9.6 4.75 4.75 0 0 0 7 19z';
const MOON_PATH = 'M15.5 3.5a8.5 8.5 0 1 0 5 15.2A7 7 0 0 1 15.5 3.5z';

function sunShapes(cx, cy, r) {
  const shapes = [['circle', { cx, cy, r, fill: SUN }]];
  for (let i = 0; i < 8; i += 1) {
    const a = (i * Math.PI) / 4;
    const x1 = cx + Math.cos(a) * (r + 1.6), y1 = cy + Math.sin(a) * (r + 1.6);
    const x2 = cx + Math.cos(a) * (r + 3.4), y2 = cy + Math.sin(a) * (r + 3.4);
    shapes.push(['line', { x1: x1.toFixed(2), y1: y1.toFixed(2), x2: x2.toFixed(2), y2: y2.toFixed(2),
      stroke: SUN, 'stroke-width': 1.6, 'stroke-linecap': 'round' }]);
  }
  return shapes;
}

const cloud = ['path', { d: CLOUD_PATH, fill: CLOUD }];

// Shapes per condition key, each [tag, attributes], drawn in a 24 x 24 box.
export const WEATHER_DRAWINGS = {
  sun: sunShapes(12, 12, 4.5),
  moon: [['path', { d: MOON_PATH, fill: MOON }]],
  sunCloud: [...sunShapes(8.5, 8.5, 3.2), cloud],
  moonCloud: [['path', { d: 'M9 2.5a6 6 0 1 0 5.5 8.4A5 5 0 0 1 9 2.5z', fill: MOON }], cloud],
  cloud: [cloud],
  fog: [4, 9, 14, 19].map((y, i) => ['line', { x1: 3 + (i % 2) * 2, y1: y, x2: 21 - (i % 2) * 2, y2: y,
    stroke: CLOUD, 'stroke-width': 2, 'stroke-linecap': 'round' }]),
  rain: [['path', { d: CLOUD_PATH, fill: CLOUD, transform: 'translate(0 -4)' }],
    ...[7, 12, 17].map((x) => ['line', { x1: x, y1: 17, x2: x - 1.5, y2: 21.5, stroke: WATER, 'stroke-width': 1.8, 'stroke-linecap': 'round' }])],
  snow: [['path', { d: CLOUD_PATH, fill: CLOUD, transform: 'translate(0 -4)' }],
    ...[[7, 18], [12, 20.5], [17, 18]].map(([cx, cy]) => ['circle', { cx, cy, r: 1.5, fill: WATER }])],
  storm: [['path', { d: CLOUD_PATH, fill: CLOUD, transform: 'translate(0 -4)' }],
    ['path', { d: 'M12.5 14 9 19.5h3l-1 4 4.5-6h-3l1-3.5z', fill: BOLT }]]
};

// The drawing's key for a condition key from the host; unknown ones are a cloud.
export function weatherIcon(iconKey) {
  return typeof iconKey === 'string' && iconKey !== 'cloud'
    && Object.prototype.hasOwnProperty.call(WEATHER_DRAWINGS, iconKey) ? iconKey : 'cloud';
}

// Draws key into host (an element), once per change of key.
export function renderWeatherIcon(host, key) {
  if (!host || host.dataset.icon === key) return;
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('width', '100%');
  svg.setAttribute('height', '100%');
  svg.setAttribute('focusable', 'false');
  for (const [tag, attributes] of WEATHER_DRAWINGS[key] || WEATHER_DRAWINGS.cloud) {
    const shape = document.createElementNS(SVG_NS, tag);
    for (const [name, value] of Object.entries(attributes)) shape.setAttribute(name, String(value));
    svg.appendChild(shape);
  }
  host.replaceChildren(svg);
  host.dataset.icon = key;
}
