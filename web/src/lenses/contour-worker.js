// Draws TOPOLOGY's contour levels off the page's thread: a job brings the levels' segments, their
// pigments and the surface's size, and goes back with the drawn surface as a bitmap (and the
// segments' buffer, to be filled again).
import { strokeLevels } from './contour-strokes.js';

let canvas = null;
let ctx = null;

self.onmessage = (e) => {
  const job = e.data;
  if (job.release) {
    canvas = null;
    ctx = null;
    return;
  }
  if (!canvas || canvas.width !== job.w || canvas.height !== job.h) {
    canvas = new OffscreenCanvas(job.w, job.h);
    ctx = canvas.getContext('2d');
  }
  ctx.setTransform(job.scale, 0, 0, job.scale, 0, 0);
  ctx.fillStyle = job.ground;
  ctx.fillRect(0, 0, job.w / job.scale, job.h / job.scale);
  const segs = [];
  let at = 0;
  for (let n = 0; n < job.counts.length; n++) {
    segs.push(job.segs.subarray(4 * at, 4 * (at + job.counts[n])));
    at += job.counts[n];
  }
  strokeLevels(ctx, { segs, counts: job.counts }, job.order, job.styles, job.scale);
  const bitmap = canvas.transferToImageBitmap();
  self.postMessage({ id: job.id, t: job.t, bitmap, w: job.w, h: job.h, segs: job.segs }, [bitmap, job.segs.buffer]);
};
