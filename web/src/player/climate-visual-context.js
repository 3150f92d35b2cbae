// Turns an edition's normalised climate into the Player's 42 style variables. Renderers get no
// document data: only these variables colour the surface and pace its motion.
import { NEUTRAL_CLIMATE } from './edition.js';
import { clamp } from '../util/numbers.js';

export { NEUTRAL_CLIMATE };

const HEX = /^#[0-9A-F]{6}$/;
const ROLES = ['vessel', 'field', 'ink', 'trace', 'accent'];
const ACCENTS = ['ink', 'trace', 'accent'];

export const CLIMATE_VISUAL_CSS_VARIABLES = Object.freeze([
  '--pl-vessel', '--pl-field', '--pl-ink', '--pl-trace', '--pl-accent', '--pl-type-accent', '--pl-portal-ink',
  '--pl-hair', '--pl-hair-strong', '--pl-compat-accent-a28', '--pl-compat-accent-a34', '--pl-compat-accent-a22',
  '--pl-compat-stage', '--pl-compat-field-a08', '--pl-compat-field-a22', '--pl-compat-field-a72',
  '--pl-compat-field-black88', '--pl-compat-portal-a18', '--pl-compat-portal-a38', '--pl-compat-portal-a42',
  '--pl-compat-portal-a44', '--pl-compat-portal-a68', '--pl-compat-portal-a88', '--pl-compat-ink-trace68',
  '--pl-compat-ink-trace64', '--pl-compat-ink-trace70', '--pl-compat-accent-ink80', '--pl-compat-vessel-accent82',
  '--pl-compat-daylight', '--pl-ambient', '--pl-bloom', '--pl-grain', '--pl-ambient-opacity', '--pl-lens-tint',
  '--pl-grain-opacity', '--pl-bloom-standby', '--pl-saturation', '--pl-contrast', '--pl-motion', '--pl-breath',
  '--pl-arrival', '--pl-dissolve',
]);

const channels = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');
const n3 = (v) => v.toFixed(3);

export function mix(a, w, b) {
  const ca = channels(a);
  const cb = channels(b);
  return `#${ca.map((c, i) => hex2(Math.round(c * w + cb[i] * (1 - w)))).join('')}`;
}

export function alpha(c, x) {
  return `rgba(${channels(c).join(', ')}, ${x.toFixed(3)})`;
}

function luminance(hex) {
  const [r, g, b] = channels(hex).map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a, b) {
  const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (l1 + 0.05) / (l2 + 0.05);
}

function portalInk(palette) {
  let best = null;
  let bestRatio = -1;
  for (const role of ['vessel', 'ink', 'trace', 'accent']) {
    const ratio = contrastRatio(palette[role], palette.field);
    if (ratio > bestRatio) { best = palette[role]; bestRatio = ratio; }
  }
  return best;
}

const unit = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 1;

function isNormalisedClimate(c) {
  return c !== null && typeof c === 'object' && c.v === 1
    && c.palette !== null && typeof c.palette === 'object' && ROLES.every((r) => HEX.test(c.palette[r]))
    && unit(c.ambient) && unit(c.bloom) && unit(c.grain)
    && typeof c.motion === 'number' && Number.isFinite(c.motion) && c.motion >= 0.5 && c.motion <= 1.25
    && ACCENTS.includes(c.typographyAccent);
}

function build(c) {
  const p = c.palette;
  const ink = portalInk(p);
  const motion = clamp(c.motion, 0.5, 1.25);
  const values = [
    p.vessel, p.field, p.ink, p.trace, p.accent, p[c.typographyAccent], ink,
    alpha(p.trace, 0.24), alpha(p.trace, 0.42), alpha(p.accent, 0.28), alpha(p.accent, 0.34), alpha(p.accent, 0.22),
    mix(p.vessel, 0.94, p.field), alpha(p.field, 0.08), alpha(p.field, 0.22), alpha(p.field, 0.72),
    mix(p.field, 0.88, '#000000'), ...[0.18, 0.38, 0.42, 0.44, 0.68, 0.88].map((x) => alpha(ink, x)),
    mix(p.ink, 0.68, p.trace), mix(p.ink, 0.64, p.trace), mix(p.ink, 0.7, p.trace), mix(p.accent, 0.8, p.ink),
    mix(p.vessel, 0.82, p.accent), mix(p.vessel, 0.38, '#F0E9DC'),
    n3(c.ambient), n3(c.bloom), n3(c.grain), n3(clamp(0.18 + 0.72 * c.ambient, 0, 1)), n3(clamp(0.12 + 0.46 * c.ambient, 0, 1)),
    n3(clamp(0.03 + 0.85 * c.grain, 0, 1)), n3(clamp(0.7 + 0.28 * c.bloom, 0, 1)), n3(0.9 + 0.4 * c.ambient),
    n3(0.95 + 0.18 * c.bloom), n3(motion), `${n3(8 / motion)}s`, `${n3(1.7 / motion)}s`, `${n3(2.4 / motion)}s`,
  ];
  const css = Object.freeze(Object.fromEntries(CLIMATE_VISUAL_CSS_VARIABLES.map((name, i) => [name, values[i]])));
  return Object.freeze({
    palette: Object.freeze({ ...p }), ambient: c.ambient, bloom: c.bloom, grain: c.grain, motion: c.motion,
    typographyAccent: c.typographyAccent, css,
  });
}

const NEUTRAL_CONTEXT = build(NEUTRAL_CLIMATE);

export function createClimateVisualContext(input = NEUTRAL_CLIMATE) {
  return isNormalisedClimate(input) ? build(input) : NEUTRAL_CONTEXT;
}

export function applyClimateVisualContext(target, context) {
  if (!target || !target.style || typeof target.style.setProperty !== 'function') {
    throw new Error('Player climate target must expose style.setProperty');
  }
  const ctx = context && context.css && CLIMATE_VISUAL_CSS_VARIABLES.every((k) => typeof context.css[k] === 'string')
    ? context : NEUTRAL_CONTEXT;
  for (const name of CLIMATE_VISUAL_CSS_VARIABLES) target.style.setProperty(name, ctx.css[name]);
  return ctx;
}
