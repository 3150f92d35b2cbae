// Small deterministic value noise for the lenses: equal inputs give equal outputs, so a
// figure drifts the same way on every run of one platform.

/** A hash of two numbers into [0, 1). */
export function hash2(x, y) {
  const h = Math.sin(127.1 * x + 311.7 * y) * 43758.5453;
  return h - Math.floor(h);
}

export function smooth(t) {
  return t * t * (3 - 2 * t);
}

/** Bilinear value noise in [0, 1] with smoothed interpolation. */
export function noise2(x, y) {
  const xi = Math.floor(x);
  const yi = Math.floor(y);
  const u = smooth(x - xi);
  const v = smooth(y - yi);
  const a = hash2(xi, yi);
  const b = hash2(xi + 1, yi);
  const c = hash2(xi, yi + 1);
  const d = hash2(xi + 1, yi + 1);
  return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}

/** Two 2-D slices blended along z. */
export function noise3(x, y, z) {
  const zi = Math.floor(z);
  const zf = smooth(z - zi);
  const n0 = noise2(x + 17.13 * zi, y + 9.71 * zi);
  const n1 = noise2(x + 17.13 * (zi + 1), y + 9.71 * (zi + 1));
  return n0 + (n1 - n0) * zf;
}

/** Three octaves of signed noise; the result lies in [-1, 1]. */
export function fbm3(x, y, z) {
  let sum = 0;
  let amp = 0.5;
  let f = 1;
  for (let o = 0; o < 3; o++) {
    sum += amp * (noise3(x * f, y * f, z * f) * 2 - 1);
    amp *= 0.5;
    f *= 2.03;
  }
  return sum;
}

/** A stable pseudo-random number in [0, 1) per index and salt. */
export function rand(i, salt = 0) {
  return hash2(12.9898 * i, 78.233 * salt + 4.1414);
}

const LATTICE = { values: new Float64Array(0) };
const SCRATCH = { fx: new Float64Array(0), fy: new Float64Array(0), n0: new Float64Array(0), n1: new Float64Array(0) };
const sized = (a, n) => (a.length >= n ? a : new Float64Array(n));

// noise2 over a grid of points (X = xs[i] + sx, Y = ys[j] + sy) into out, with each corner
// hash of the slice computed once.
function noise2Slice(out, xs, ys, sx, sy) {
  const nx = xs.length;
  const ny = ys.length;
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (let i = 0; i < nx; i++) { const X = xs[i] + sx; if (X < minX) minX = X; if (X > maxX) maxX = X; }
  for (let j = 0; j < ny; j++) { const Y = ys[j] + sy; if (Y < minY) minY = Y; if (Y > maxY) maxY = Y; }
  const x0 = Math.floor(minX);
  const y0 = Math.floor(minY);
  const cols = Math.floor(maxX) - x0 + 2;
  const rows = Math.floor(maxY) - y0 + 2;
  LATTICE.values = sized(LATTICE.values, cols * rows);
  const v = LATTICE.values;
  for (let j = 0; j < rows; j++) for (let i = 0; i < cols; i++) v[j * cols + i] = hash2(x0 + i, y0 + j);
  for (let j = 0; j < ny; j++) {
    const Y = ys[j] + sy;
    const yi = Math.floor(Y);
    const w = smooth(Y - yi);
    const row = (yi - y0) * cols - x0;
    for (let i = 0; i < nx; i++) {
      const X = xs[i] + sx;
      const xi = Math.floor(X);
      const u = smooth(X - xi);
      const k = row + xi;
      const a = v[k];
      const b = v[k + 1];
      const c = v[k + cols];
      const d = v[k + cols + 1];
      out[j * nx + i] = a + (b - a) * u + (c - a) * w + (a - b - c + d) * u * w;
    }
  }
}

/**
 * fbm3 over a grid: out[j × xs.length + i] = fbm3(xs[i], ys[j], z) with the same arithmetic,
 * but each corner hash is computed once per slice instead of once per point.
 */
export function fbm3Grid(out, xs, ys, z) {
  const nx = xs.length;
  const ny = ys.length;
  const n = nx * ny;
  SCRATCH.fx = sized(SCRATCH.fx, nx);
  SCRATCH.fy = sized(SCRATCH.fy, ny);
  SCRATCH.n0 = sized(SCRATCH.n0, n);
  SCRATCH.n1 = sized(SCRATCH.n1, n);
  const fx = SCRATCH.fx.subarray(0, nx);
  const fy = SCRATCH.fy.subarray(0, ny);
  const { n0, n1 } = SCRATCH;
  out.fill(0, 0, n);
  let amp = 0.5;
  let f = 1;
  for (let o = 0; o < 3; o++) {
    for (let i = 0; i < nx; i++) fx[i] = xs[i] * f;
    for (let j = 0; j < ny; j++) fy[j] = ys[j] * f;
    const zz = z * f;
    const zi = Math.floor(zz);
    const zf = smooth(zz - zi);
    noise2Slice(n0, fx, fy, 17.13 * zi, 9.71 * zi);
    noise2Slice(n1, fx, fy, 17.13 * (zi + 1), 9.71 * (zi + 1));
    for (let k = 0; k < n; k++) {
      const n3 = n0[k] + (n1[k] - n0[k]) * zf;
      out[k] += amp * (n3 * 2 - 1);
    }
    amp *= 0.5;
    f *= 2.03;
  }
  return out;
}
