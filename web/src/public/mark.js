// The product mark: two rosettes and a centre dot, as SVG text or as DOM.

const SVG_NS = 'http://www.w3.org/2000/svg';
const ROSETTES = Object.freeze([
  Object.freeze({ radius: 9.2, lobes: 8, amplitude: 0.16 }),
  Object.freeze({ radius: 5.1, lobes: 6, amplitude: 0.2 }),
]);

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const escapeMarkup = (text) => String(text).replace(/[&<>"']/g, (c) => ESCAPES[c]);

/** r(θ) = R(1 + a·cos nθ) around (12, 12), twelve points a lobe, closed. */
export function rosettePath({ radius, lobes, amplitude }) {
  const steps = 12 * lobes;
  const parts = [];
  for (let i = 0; i <= steps; i++) {
    const theta = (2 * Math.PI * i) / steps;
    const r = radius * (1 + amplitude * Math.cos(lobes * theta));
    const x = (12 + r * Math.cos(theta)).toFixed(2);
    const y = (12 + r * Math.sin(theta)).toFixed(2);
    parts.push(`${i === 0 ? 'M' : 'L'}${x} ${y}`);
  }
  return `${parts.join(' ')} Z`;
}

const cleanSize = (size) => {
  const n = Number(size);
  return Number.isFinite(n) && n > 0 && n <= 4096 ? n : 22;
};
const cleanLabel = (label) => (typeof label === 'string' && label.trim() ? label.slice(0, 120) : '');

export function markSvg(size = 22, label = '') {
  const s = cleanSize(size);
  const name = cleanLabel(label);
  const a11y = name ? `role="img" aria-label="${escapeMarkup(name)}"` : 'aria-hidden="true"';
  const paths = ROSETTES.map((r) => `<path d="${rosettePath(r)}"/>`).join('');
  return `<svg xmlns="${SVG_NS}" width="${s}" height="${s}" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.15" stroke-linejoin="round" ${a11y}>${paths}<circle cx="12" cy="12" r="1.9" fill="currentColor" stroke="none"/></svg>`;
}

/** The same mark built with the DOM, so no text is ever parsed as markup. */
export function markElement(doc, size = 22, label = '') {
  const s = cleanSize(size);
  const name = cleanLabel(label);
  const svg = doc.createElementNS(SVG_NS, 'svg');
  const attrs = {
    width: s, height: s, viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor',
    'stroke-width': '1.15', 'stroke-linejoin': 'round',
  };
  for (const [k, v] of Object.entries(attrs)) svg.setAttribute(k, String(v));
  if (name) {
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', name);
  } else {
    svg.setAttribute('aria-hidden', 'true');
  }
  for (const r of ROSETTES) {
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', rosettePath(r));
    svg.append(path);
  }
  const dot = doc.createElementNS(SVG_NS, 'circle');
  for (const [k, v] of Object.entries({ cx: 12, cy: 12, r: 1.9, fill: 'currentColor', stroke: 'none' })) {
    dot.setAttribute(k, String(v));
  }
  svg.append(dot);
  return svg;
}
