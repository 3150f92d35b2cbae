// The HANDMADE aperture's own drawing words: text in the mono face (with the codex sign drawn,
// since no shipped font has it), rings, lines, fitted text, boxes, station glyphs and hand skeletons.
import { PIG, star } from '../common.js';
import { HAND_CONNECTIONS } from '../../hands/hand-protocol.js';
import { frameRoom } from './handmade-room.js';

const MONO = '"IBM Plex Mono", monospace';
export const font = (px, weight = 400) => `${weight} ${px}px ${MONO}`;
export const pct = (v) => Math.round(v * 100);
export const TAU = Math.PI * 2;

const STATION_COLOURS = Object.freeze({ aperture: PIG.amber, space: PIG.copper, spectrum: PIG.sage, nodes: PIG.ivory });
export const stationColour = (id) => STATION_COLOURS[id] || PIG.amber;

// The codex sign: no font the page ships (nor the usual fallbacks) has U+2317, so it is drawn.
const CODEX_SIGN = '⌗';
function codexSign(ctx, x, y, size, color) {
  const a = size * 0.32;
  const d = size * 0.14;
  ctx.strokeStyle = color;
  ctx.lineWidth = Math.max(1, size / 10);
  ctx.beginPath();
  for (const k of [-d, d]) {
    ctx.moveTo(x + k, y - a); ctx.lineTo(x + k, y + a);
    ctx.moveTo(x - a, y + k); ctx.lineTo(x + a, y + k);
  }
  ctx.stroke();
}

// The box a text drawn at (x, y) covers, as the canvas measures it.
function inkBox(ctx, s, x, y) {
  const m = ctx.measureText(s);
  return { left: x - m.actualBoundingBoxLeft - 1, right: x + m.actualBoundingBoxRight + 1, top: y - m.actualBoundingBoxAscent - 1, bottom: y + m.actualBoundingBoxDescent + 1 };
}

/**
 * Draws a text and holds its box in the frame's room. A text that may `give` way is drawn at
 * the first of its place and its `alts` ({x, y, align}) the room leaves free (areas of its
 * `owner` aside), or not at all; the answer says whether it was drawn.
 */
export function text(ctx, s, x, y, { color = PIG.ivory, size = 9, align = 'left', alpha = 1, weight = 400, give = false, alts = [], owner = null } = {}) {
  ctx.font = font(size, weight);
  ctx.textAlign = align;
  ctx.textBaseline = 'middle';
  const plain = s.split(CODEX_SIGN).join(' ');
  if (give) {
    const at = [{ x, y, align }, ...alts].find((p) => {
      ctx.textAlign = p.align || align;
      return frameRoom.free(inkBox(ctx, plain, p.x, p.y), owner);
    });
    if (!at) return false;
    ({ x, y } = at);
    align = at.align || align;
  }
  ctx.textAlign = align;
  frameRoom.hold(inkBox(ctx, plain, x, y), owner);
  ctx.globalAlpha = alpha;
  ctx.fillStyle = color;
  const sign = s.indexOf(CODEX_SIGN);
  if (sign < 0) ctx.fillText(s, x, y);
  else {
    // The sign's cell is a space in the text, and the sign is drawn into it.
    ctx.fillText(plain, x, y);
    const width = ctx.measureText(plain).width;
    const left = align === 'center' ? x - width / 2 : align === 'right' ? x - width : x;
    for (let i = sign; i >= 0; i = s.indexOf(CODEX_SIGN, i + 1)) {
      const at = left + ctx.measureText(plain.slice(0, i)).width + ctx.measureText(' ').width / 2;
      codexSign(ctx, at, y, size, color);
    }
  }
  ctx.globalAlpha = 1;
  return true;
}
export function ring(ctx, x, y, r, color, alpha = 1, width = 1) {
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0.5, r), 0, TAU);
  ctx.stroke();
  ctx.globalAlpha = 1;
}
export function line(ctx, x0, y0, x1, y1, color, alpha = 1, width = 1) {
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.stroke();
  ctx.globalAlpha = 1;
}
export function fitSize(ctx, s, maxWidth, from, to) {
  for (let size = from; size > to; size--) {
    ctx.font = font(size);
    if (ctx.measureText(s).width <= maxWidth) return size;
  }
  return to;
}
// A text kept inside maxWidth: a smaller size first (not below 7 px), then cut with an ellipsis.
export function fittedText(ctx, s, x, y, maxWidth, opts = {}) {
  const from = opts.size || 9;
  const size = fitSize(ctx, s, maxWidth, from, Math.min(from, 7));
  let shown = s;
  ctx.font = font(size);
  if (ctx.measureText(shown).width > maxWidth) {
    while (shown.length > 1 && ctx.measureText(`${shown}…`).width > maxWidth) shown = shown.slice(0, -1);
    shown = `${shown.trimEnd()}…`;
  }
  return text(ctx, shown, x, y, { ...opts, size });
}

export function box(ctx, r, on, label, color = PIG.amber) {
  ctx.fillStyle = PIG.void;
  ctx.fillRect(r.x, r.y, r.w, r.h);
  ctx.strokeStyle = on ? color : PIG.ash;
  ctx.lineWidth = 1;
  ctx.strokeRect(r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
  fittedText(ctx, label, r.x + r.w / 2, r.y + r.h / 2 + 0.5, r.w - 6, { color: on ? color : PIG.ivoryDim, align: 'center' });
}

// Station glyphs: aperture a ring, an inner ring and six blades; space two nested rectangles;
// spectrum seven bars of three heights; nodes a triangle of three stars.
export function stationGlyph(ctx, id, x, y, r, color, alpha = 1) {
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = color;
  ctx.fillStyle = color;
  ctx.lineWidth = 1;
  if (id === 'aperture') {
    ring(ctx, x, y, r, color, alpha);
    ring(ctx, x, y, r * 0.4, color, alpha);
    ctx.globalAlpha = alpha;
    for (let i = 0; i < 6; i++) {
      const a = (i / 6) * TAU;
      ctx.beginPath();
      ctx.moveTo(x + Math.cos(a) * r * 0.4, y + Math.sin(a) * r * 0.4);
      ctx.lineTo(x + Math.cos(a + 0.9) * r, y + Math.sin(a + 0.9) * r);
      ctx.stroke();
    }
  } else if (id === 'space') {
    ctx.strokeRect(x - r, y - r * 0.62, 2 * r, 1.24 * r);
    ctx.strokeRect(x - r * 0.5, y - r * 0.31, r, 0.62 * r);
  } else if (id === 'spectrum') {
    const hs = [0.5, 1, 0.75, 1, 0.5, 0.75, 0.5];
    hs.forEach((k, i) => ctx.fillRect(x - r + i * (2 * r / 7) + 1, y + r * 0.6 - k * r * 1.2, Math.max(1, r / 7), k * r * 1.2));
  } else {
    const pts = [0, 1, 2].map((i) => ({ x: x + Math.cos(-Math.PI / 2 + (i * TAU) / 3) * r * 0.8, y: y + Math.sin(-Math.PI / 2 + (i * TAU) / 3) * r * 0.8 }));
    ctx.beginPath();
    pts.forEach((p, i) => (i ? ctx.lineTo(p.x, p.y) : ctx.moveTo(p.x, p.y)));
    ctx.closePath();
    ctx.stroke();
    ctx.globalAlpha = 1;
    pts.forEach((p) => star(ctx, p.x, p.y, 3, color, alpha));
  }
  ctx.globalAlpha = 1;
}

export function skeleton(ctx, pts, toXY, color, alpha, width, dashed = false) {
  ctx.globalAlpha = alpha;
  ctx.strokeStyle = color;
  ctx.lineWidth = width;
  if (dashed) ctx.setLineDash([4, 4]);
  ctx.beginPath();
  for (const [a, b] of HAND_CONNECTIONS) {
    const p = toXY(pts[a]);
    const q = toXY(pts[b]);
    ctx.moveTo(p.x, p.y);
    ctx.lineTo(q.x, q.y);
  }
  ctx.stroke();
  ctx.setLineDash([]);
  ctx.globalAlpha = 1;
}

export function miniHand(ctx, pose, x, y, size, color, alpha = 0.9) {
  const to = (p) => ({ x: x + (p.x - 0.5) * size, y: y + (p.y - 0.6) * size });
  skeleton(ctx, pose, to, color, alpha, 1);
}
