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

// The segment table flattened for the inner loop: per case, a count and up to four edges.
const SEG_COUNT = Int8Array.from(MS_SEGMENTS, (seg) => seg.length / 2);
const SEG_EDGES = new Int8Array(16 * 4);
MS_SEGMENTS.forEach((seg, k) => seg.forEach((e, j) => { SEG_EDGES[k * 4 + j] = e; }));
const EX = new Float64Array(4);
const EY = new Float64Array(4);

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
  for (let gy = 0; gy < rows - 1; gy++) {
    const row = gy * cols;
    const y0 = gy * ch;
    const y1 = (gy + 1) * ch;
    for (let gx = 0; gx < cols - 1; gx++) {
      const a = grid[row + gx];
      const b = grid[row + gx + 1];
      const c = grid[row + cols + gx + 1];
      const d = grid[row + cols + gx];
      const k = (a > level ? 8 : 0) | (b > level ? 4 : 0) | (c > level ? 2 : 0) | (d > level ? 1 : 0);
      if (k === 0 || k === 15) continue;
      const x0 = gx * cw;
      // Shared edges are computed the same way from both cells, so their points match exactly.
      EX[T] = x0 + (b === a ? 0.5 : (level - a) / (b - a)) * cw; EY[T] = y0;
      EX[R] = (gx + 1) * cw; EY[R] = y0 + (c === b ? 0.5 : (level - b) / (c - b)) * ch;
      EX[B] = x0 + (c === d ? 0.5 : (level - d) / (c - d)) * cw; EY[B] = y1;
      EX[L] = x0; EY[L] = y0 + (d === a ? 0.5 : (level - a) / (d - a)) * ch;
      const n = SEG_COUNT[k];
      for (let s = 0; s < n; s++) {
        let p = SEG_EDGES[k * 4 + 2 * s];
        let q = SEG_EDGES[k * 4 + 2 * s + 1];
        if (EX[q] === penX && EY[q] === penY) {
          const t = p;
          p = q;
          q = t;
        }
        if (EX[p] !== penX || EY[p] !== penY) sink.moveTo(EX[p], EY[p]);
        penX = EX[q];
        penY = EY[q];
        sink.lineTo(penX, penY);
        count++;
      }
    }
  }
  return count;
}
