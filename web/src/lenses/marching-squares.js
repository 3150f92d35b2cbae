// Contour lines of a height grid by marching squares. Corners of a cell: a top-left,
// b top-right, c bottom-right, d bottom-left, giving bits 8, 4, 2, 1 when above the level.

const T = 0; // top edge, a–b
const R = 1; // right edge, b–c
const B = 2; // bottom edge, d–c
const L = 3; // left edge, a–d

/** Per case, the segments as pairs of edges. */
export const MS_SEGMENTS = Object.freeze([
  [], [L, B], [B, R], [L, R], [T, R], [L, T, B, R], [T, B], [L, T],
  [L, T], [T, B], [T, R, L, B], [T, R], [L, R], [B, R], [L, B], [],
].map((s) => Object.freeze(s)));

export const EDGE = Object.freeze({ TOP: T, RIGHT: R, BOTTOM: B, LEFT: L });

/** The case index of one cell at a level. */
export function msCase(a, b, c, d, level) {
  return (a > level ? 8 : 0) | (b > level ? 4 : 0) | (c > level ? 2 : 0) | (d > level ? 1 : 0);
}

const lerp01 = (v1, v2, level) => {
  const dv = v2 - v1;
  return dv === 0 ? 0.5 : (level - v1) / dv;
};

/**
 * Adds the contour of `level` over a cols × rows grid (row-major heights) to a path sink
 * with moveTo/lineTo, cells of cw × ch. Answers the number of segments added. A segment that
 * starts (or ends) where the previous one ended continues the same subpath, so contours
 * running along a row cost one line each instead of a move and a line.
 */
export function traceLevel(sink, grid, cols, rows, level, cw, ch) {
  let count = 0;
  let penX = NaN;
  let penY = NaN;
  const ex = [0, 0, 0, 0];
  const ey = [0, 0, 0, 0];
  for (let gy = 0; gy < rows - 1; gy++) {
    const row = gy * cols;
    const y0 = gy * ch;
    for (let gx = 0; gx < cols - 1; gx++) {
      const a = grid[row + gx];
      const b = grid[row + gx + 1];
      const c = grid[row + cols + gx + 1];
      const d = grid[row + cols + gx];
      const k = msCase(a, b, c, d, level);
      if (k === 0 || k === 15) continue;
      const x0 = gx * cw;
      const y1 = (gy + 1) * ch;
      // Shared edges are computed the same way from both cells, so their points match exactly.
      ex[T] = x0 + lerp01(a, b, level) * cw; ey[T] = y0;
      ex[R] = (gx + 1) * cw; ey[R] = y0 + lerp01(b, c, level) * ch;
      ex[B] = x0 + lerp01(d, c, level) * cw; ey[B] = y1;
      ex[L] = x0; ey[L] = y0 + lerp01(a, d, level) * ch;
      const seg = MS_SEGMENTS[k];
      for (let s = 0; s < seg.length; s += 2) {
        let p = seg[s];
        let q = seg[s + 1];
        if (ex[q] === penX && ey[q] === penY) {
          p = q;
          q = seg[s];
        }
        if (ex[p] !== penX || ey[p] !== penY) sink.moveTo(ex[p], ey[p]);
        sink.lineTo(ex[q], ey[q]);
        penX = ex[q];
        penY = ey[q];
        count++;
      }
    }
  }
  return count;
}
