import test from 'node:test';
import assert from 'node:assert/strict';
import { ContourSet, traceLevels, addLevelPath, msCase, MS_SEGMENTS, EDGE } from '../../../web/src/lenses/marching-squares.js';

// Plain per-level marching squares from the public case table: the unordered segments of one level.
function reference(grid, cols, rows, level, cw, ch) {
  const out = [];
  for (let gy = 0; gy < rows - 1; gy++) {
    for (let gx = 0; gx < cols - 1; gx++) {
      const a = grid[gy * cols + gx];
      const b = grid[gy * cols + gx + 1];
      const c = grid[(gy + 1) * cols + gx + 1];
      const d = grid[(gy + 1) * cols + gx];
      const lerp = (p, q) => (q === p ? 0.5 : (level - p) / (q - p));
      const pt = {
        [EDGE.TOP]: [gx * cw + lerp(a, b) * cw, gy * ch],
        [EDGE.RIGHT]: [(gx + 1) * cw, gy * ch + lerp(b, c) * ch],
        [EDGE.BOTTOM]: [gx * cw + lerp(d, c) * cw, (gy + 1) * ch],
        [EDGE.LEFT]: [gx * cw, gy * ch + lerp(a, d) * ch],
      };
      const seg = MS_SEGMENTS[msCase(a, b, c, d, level)];
      for (let s = 0; s < seg.length; s += 2) out.push([...pt[seg[s]], ...pt[seg[s + 1]]]);
    }
  }
  return out;
}

const key = ([x0, y0, x1, y1]) => {
  const p = `${x0},${y0}`;
  const q = `${x1},${y1}`;
  return p < q ? `${p}|${q}` : `${q}|${p}`;
};
const segmentsOf = (set, n) => {
  const out = [];
  for (let i = 0; i < set.counts[n]; i++) out.push([...set.segs[n].subarray(i * 4, i * 4 + 4)]);
  return out;
};

test('one pass over many levels finds every segment of each level, ties and growth included', () => {
  // Heights on a coarse lattice so that levels fall exactly on corner values; a 40 × 30 grid
  // gives far more segments per level than the set's first allocation holds.
  let seed = 7;
  const rnd = () => { seed = (seed * 16807) % 2147483647; return seed / 2147483647; };
  const cols = 40;
  const rows = 30;
  const grid = Float32Array.from({ length: cols * rows }, () => Math.round(rnd() * 8) / 4 - 1);
  const levels = Float64Array.from([-1.25, -1, -0.5, -0.3, 0, 0.25, 0.9, 1, 1.5]);
  const set = new ContourSet(levels.length);
  traceLevels(set, grid, cols, rows, levels, 3, 2);
  let most = 0;
  levels.forEach((level, n) => {
    const want = reference(grid, cols, rows, level, 3, 2).map(key).sort();
    assert.deepEqual(segmentsOf(set, n).map(key).sort(), want, `level ${level}`);
    most = Math.max(most, want.length);
  });
  assert.ok(most > 256, `fixture too small: ${most}`);
  assert.equal(set.counts[0] + set.counts[levels.length - 1], 0, 'levels outside the heights draw nothing');
  // Tracing again starts from empty.
  traceLevels(set, grid, cols, rows, levels, 3, 2);
  assert.equal(set.counts[2], reference(grid, cols, rows, -0.5, 3, 2).length);
});

test('a level path continues subpaths along a row and closes a ring round a plateau', () => {
  const set = new ContourSet(1);
  const plateau = [
    0, 0, 0, 0, 0,
    0, 1, 1, 0, 0,
    0, 1, 1, 0, 0,
    0, 0, 0, 0, 0,
  ];
  traceLevels(set, plateau, 5, 4, Float64Array.of(0.5), 1, 1);
  const cmds = [];
  addLevelPath({ moveTo: (x, y) => cmds.push(['M', x, y]), lineTo: (x, y) => cmds.push(['L', x, y]) }, set, 0);
  assert.equal(set.counts[0], 8);
  // Scan order: the top and bottom rows run as one subpath each, the two sides are one each.
  assert.equal(cmds.filter((c) => c[0] === 'M').length, 4);
  // Every point of the ring is reached twice (once arriving, once leaving) over the closed loop.
  const pts = [];
  let at = null;
  for (const [k, x, y] of cmds) {
    if (k === 'L') pts.push(`${at}`, `${x},${y}`);
    at = `${x},${y}`;
  }
  for (const p of new Set(pts)) assert.equal(pts.filter((q) => q === p).length, 2, p);
});
