// Seeded noise in [−1, 1), so a failing comparison shows the same numbers again.
export function noise(length, seed) {
  let s = seed;
  return Float32Array.from({ length }, () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 1073741824 - 1;
  });
}
