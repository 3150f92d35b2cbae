// The contour levels as strokes on a 2D context: the same drawing on the page's thread and in
// the worker that draws them off it (contour-worker.js). A level's segments are read from
// `set.segs[n]` (x0, y0, x1, y1 in CSS px) and `set.counts[n]`.
import { addLevelPath } from './marching-squares.js';

// Just under one device pixel, so the canvas takes its hairline path.
export const HAIRLINE = 0.999;
// A hairline lays one pixel of coverage per column (or row), so a slanted one carries less ink
// than a stroke of the same width; 1.12 is that loss averaged over all directions.
export const HAIRLINE_INK = 1.12;

/**
 * Level n as two hairlines per segment, shifted ±off CSS px along its normal: together they
 * cover the band a 1 px stroke would, at the cost of thin lines. Hairlines are drawn segment by
 * segment, so each segment is its own subpath.
 */
export function addOffsetPairs(sink, set, n, off) {
  const s = set.segs[n];
  const end = set.counts[n] * 4;
  for (let i = 0; i < end; i += 4) {
    const x0 = s[i];
    const y0 = s[i + 1];
    const x1 = s[i + 2];
    const y1 = s[i + 3];
    const dx = x1 - x0;
    const dy = y1 - y0;
    const len = Math.sqrt(dx * dx + dy * dy);
    if (!(len > 0)) continue;
    const ox = (-dy / len) * off;
    const oy = (dx / len) * off;
    sink.moveTo(x0 + ox, y0 + oy);
    sink.lineTo(x1 + ox, y1 + oy);
    sink.moveTo(x0 - ox, y0 - oy);
    sink.lineTo(x1 - ox, y1 - oy);
  }
}

/** How a 1 px line is drawn at a device scale: the line width, the ink factor and the pairs' offset. */
export function lineShape(scale) {
  const fine = scale > 1;
  const passes = scale >= 1.5 ? 2 : 1;
  return {
    width: fine ? HAIRLINE / scale : 1,
    ink: fine ? (scale / passes) * HAIRLINE_INK : 1,
    offset: passes === 2 ? (scale - 1) / (2 * scale) : 0,
  };
}

/** Strokes the levels in `order`, level n in `styles[n]`, one stroke a level. */
export function strokeLevels(ctx, set, order, styles, scale) {
  const shape = lineShape(scale);
  ctx.lineWidth = shape.width;
  for (const n of order) {
    ctx.strokeStyle = styles[n];
    ctx.beginPath();
    if (shape.offset > 0) addOffsetPairs(ctx, set, n, shape.offset);
    else addLevelPath(ctx, set, n);
    ctx.stroke();
  }
}
