// The specimen's bloom: its tinted frame blurred by hand at a quarter of its size. Canvas
// filters are not drawn by every engine (WebKitGTK ignores `ctx.filter`), so the blur is a
// plain box blur on pixels and looks the same everywhere.

const BLOOM_SCALE = 4;
// Three box passes of this radius at a quarter size approximate a 10 px Gaussian at full size.
const RADIUS = 2;
const PASSES = 3;

function boxPass(src, dst, w, h, r, horizontal) {
  const span = 2 * r + 1;
  const lines = horizontal ? h : w;
  const len = horizontal ? w : h;
  const stride = horizontal ? 4 : 4 * w;
  for (let line = 0; line < lines; line++) {
    const base = horizontal ? line * w * 4 : line * 4;
    for (let ch = 0; ch < 4; ch++) {
      let acc = 0;
      for (let k = -r; k <= r; k++) {
        const j = Math.min(len - 1, Math.max(0, k));
        acc += k < 0 || k >= len ? 0 : src[base + j * stride + ch];
      }
      for (let i = 0; i < len; i++) {
        dst[base + i * stride + ch] = acc / span;
        const out = i - r;
        const inn = i + r + 1;
        if (out >= 0) acc -= src[base + out * stride + ch];
        if (inn < len) acc += src[base + inn * stride + ch];
      }
    }
  }
}

/** Blurs RGBA pixels in place (premultiplied while blurring, so clear pixels add no dark fringe). */
export function blurPixels(data, w, h, radius = RADIUS, passes = PASSES) {
  const n = w * h;
  const a = new Float32Array(n * 4);
  const b = new Float32Array(n * 4);
  for (let i = 0; i < n; i++) {
    const al = data[4 * i + 3] / 255;
    a[4 * i] = data[4 * i] * al;
    a[4 * i + 1] = data[4 * i + 1] * al;
    a[4 * i + 2] = data[4 * i + 2] * al;
    a[4 * i + 3] = data[4 * i + 3];
  }
  for (let p = 0; p < passes; p++) {
    boxPass(a, b, w, h, radius, true);
    boxPass(b, a, w, h, radius, false);
  }
  for (let i = 0; i < n; i++) {
    const al = a[4 * i + 3];
    const k = al > 0 ? 255 / al : 0;
    data[4 * i] = a[4 * i] * k;
    data[4 * i + 1] = a[4 * i + 1] * k;
    data[4 * i + 2] = a[4 * i + 2] * k;
    data[4 * i + 3] = al;
  }
  return data;
}

/** Draws `source` (the tint) small into `bloom` and blurs it there. */
export function buildBloom(bloom, source) {
  const w = Math.max(1, Math.round(source.width / BLOOM_SCALE));
  const h = Math.max(1, Math.round(source.height / BLOOM_SCALE));
  if (bloom.width !== w || bloom.height !== h) {
    bloom.width = w;
    bloom.height = h;
  }
  // The bloom is read back every time it is built: a context kept in memory, not on the GPU.
  const bctx = bloom.getContext('2d', { willReadFrequently: true });
  bctx.clearRect(0, 0, w, h);
  bctx.imageSmoothingEnabled = true;
  bctx.imageSmoothingQuality = 'high';
  bctx.drawImage(source, 0, 0, w, h);
  const img = bctx.getImageData(0, 0, w, h);
  blurPixels(img.data, w, h);
  bctx.putImageData(img, 0, 0);
  return bloom;
}
