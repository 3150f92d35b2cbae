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
