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
 * Segments of several levels, kept between frames: per level a flat list of
 * (x0, y0, x1, y1) in drawing order. Storage grows to the largest frame seen, never shrinks.
 */
export class ContourSet {
  constructor(levelCount) {
    this.levelCount = levelCount;
    this.counts = new Int32Array(levelCount);
    this.segs = Array.from({ length: levelCount }, () => new Float64Array(1024));
    this.penX = new Float64Array(levelCount);
    this.penY = new Float64Array(levelCount);
  }

  reset() {
    this.counts.fill(0);
    this.penX.fill(NaN);
    this.penY.fill(NaN);
  }

  // Appends p → q to level n, turned round when that continues the level's last segment.
  push(n, px, py, qx, qy) {
    if (qx === this.penX[n] && qy === this.penY[n]) {
      const tx = px;
      const ty = py;
      px = qx; py = qy; qx = tx; qy = ty;
    }
    let s = this.segs[n];
    const i = this.counts[n] * 4;
    if (i + 4 > s.length) {
      const grown = new Float64Array(s.length * 2);
      grown.set(s);
      this.segs[n] = s = grown;
    }
    s[i] = px; s[i + 1] = py; s[i + 2] = qx; s[i + 3] = qy;
    this.counts[n]++;
    this.penX[n] = qx;
    this.penY[n] = qy;
  }
}

/**
 * Fills `set` with the contours of ascending `levels` over a cols × rows grid (row-major
 * heights), cells of cw × ch. One pass over the cells: a cell only visits the levels between
 * its lowest and highest corner, which is where all the segments are.
 */
export function traceLevels(set, grid, cols, rows, levels, cw, ch) {
  set.reset();
  const nl = levels.length;
  for (let gy = 0; gy < rows - 1; gy++) {
    const row = gy * cols;
    const y0 = gy * ch;
    const y1 = (gy + 1) * ch;
    for (let gx = 0; gx < cols - 1; gx++) {
      const a = grid[row + gx];
      const b = grid[row + gx + 1];
      const c = grid[row + cols + gx + 1];
      const d = grid[row + cols + gx];
      const lo = Math.min(a, b, c, d);
      const hi = Math.max(a, b, c, d);
      // A level crosses the cell when some corner is above it and some is not.
      if (!(hi > levels[0]) || !(lo <= levels[nl - 1])) continue;
      const x0 = gx * cw;
      for (let n = 0; n < nl; n++) {
        const level = levels[n];
        if (level < lo) continue;
        if (!(level < hi)) break;
        const k = (a > level ? 8 : 0) | (b > level ? 4 : 0) | (c > level ? 2 : 0) | (d > level ? 1 : 0);
        // Shared edges are computed the same way from both cells, so their points match exactly.
        EX[T] = x0 + (b === a ? 0.5 : (level - a) / (b - a)) * cw; EY[T] = y0;
        EX[R] = (gx + 1) * cw; EY[R] = y0 + (c === b ? 0.5 : (level - b) / (c - b)) * ch;
        EX[B] = x0 + (c === d ? 0.5 : (level - d) / (c - d)) * cw; EY[B] = y1;
        EX[L] = x0; EY[L] = y0 + (d === a ? 0.5 : (level - a) / (d - a)) * ch;
        const m = SEG_COUNT[k];
        for (let s = 0; s < m; s++) {
          const p = SEG_EDGES[k * 4 + 2 * s];
          const q = SEG_EDGES[k * 4 + 2 * s + 1];
          set.push(n, EX[p], EY[p], EX[q], EY[q]);
        }
      }
    }
  }
  return set;
}

/**
 * Adds level n of a traced set to a path sink with moveTo/lineTo. A segment that starts where
 * the previous one ended continues the same subpath, so contours running along a row cost
 * one line each instead of a move and a line.
 */
export function addLevelPath(sink, set, n) {
  const s = set.segs[n];
  const count = set.counts[n];
  let penX = NaN;
  let penY = NaN;
  for (let i = 0; i < count * 4; i += 4) {
    if (s[i] !== penX || s[i + 1] !== penY) sink.moveTo(s[i], s[i + 1]);
    penX = s[i + 2];
    penY = s[i + 3];
    sink.lineTo(penX, penY);
  }
  return count;
}

const ONE = new Float64Array(1);

/** Adds the contour of one level to a path sink; answers the number of segments added. */
export function traceLevel(sink, grid, cols, rows, level, cw, ch) {
  const set = new ContourSet(1);
  ONE[0] = level;
  traceLevels(set, grid, cols, rows, ONE, cw, ch);
  return addLevelPath(sink, set, 0);
}
