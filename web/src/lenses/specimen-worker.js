// Draws SPECIMEN's form off the page's thread: the tinted frame, its half-size copy and its
// bloom arrive as bitmaps when they change; each job brings one frame's placing and goes back
// with the drawn box as a bitmap.
import { composeSpecimen } from './specimen-compose.js';

let src = null;
let halo = null;
let canvas = null;

function closeSources() {
  if (!src) return;
  for (const b of [src.tint, src.tintHalf, src.bloom]) if (b && typeof b.close === 'function') b.close();
  src = null;
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.release) {
    closeSources();
    halo = null;
    canvas = null;
    return;
  }
  if (m.sources) {
    closeSources();
    src = m.sources;
    return;
  }
  if (!src) {
    self.postMessage({ id: m.id, dx: m.p.dx }, [m.p.dx.buffer]);
    return;
  }
  if (!halo || halo.width !== src.tintHalf.width || halo.height !== src.tintHalf.height) halo = new OffscreenCanvas(src.tintHalf.width, src.tintHalf.height);
  if (!canvas) canvas = new OffscreenCanvas(m.bw, m.bh);
  if (canvas.width !== m.bw) canvas.width = m.bw;
  if (canvas.height !== m.bh) canvas.height = m.bh;
  const ctx = canvas.getContext('2d');
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, m.bw, m.bh);
  ctx.setTransform(m.scale, 0, 0, m.scale, -m.bx, -m.by);
  composeSpecimen(ctx, halo, src, m.p);
  const bitmap = canvas.transferToImageBitmap();
  self.postMessage({ id: m.id, t: m.t, key: src.key, w: m.w, h: m.h, bx: m.bx, by: m.by, box: m.box, bitmap, dx: m.p.dx }, [bitmap, m.p.dx.buffer]);
};
