// The observation drawing of a reading: a plate, not a mirror. The working image is shown
// grey, hard and dark under a dust-blue wash, with the motion trace and the progress rule.
// The grey, contrast and brightness are computed on the pixels here: WebKitGTK's canvas
// ignores `ctx.filter`, and the picture must be the same in every window.
import { WORK_W, WORK_H } from './reading-series.js';

const OBSERVATION = Object.freeze({
  ground: '#141218',
  wash: 'rgba(126,148,173,0.85)',
  box: 'rgba(126,148,173,0.30)',
  trace: 'rgba(126,148,173,0.85)',
  progress: 'rgba(196,160,106,0.8)',
  contrast: 1.6,
  brightness: 0.55,
});

/** grayscale(1) contrast(1.6) brightness(0.55) applied to RGBA pixels, into `out`. */
export function platePixels(src, out) {
  const { contrast: c, brightness: k } = OBSERVATION;
  for (let p = 0; p < src.length; p += 4) {
    const grey = (0.2126 * src[p] + 0.7152 * src[p + 1] + 0.0722 * src[p + 2]) / 255;
    const hard = Math.min(1, Math.max(0, (grey - 0.5) * c + 0.5));
    const v = Math.round(Math.min(1, hard * k) * 255);
    out[p] = v;
    out[p + 1] = v;
    out[p + 2] = v;
    out[p + 3] = src[p + 3];
  }
  return out;
}

/**
 * Draws one frame of the observation into `ctx` (w × h CSS pixels). `frame` holds the working
 * image (ImageData of WORK_W × WORK_H) or null, the motion series, the take's length and the
 * elapsed seconds; `scratch` is a WORK_W × WORK_H canvas the plate is staged on.
 */
export function drawObservation(ctx, w, h, { image, motion, seconds, elapsed }, scratch) {
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.fillStyle = OBSERVATION.ground;
  ctx.fillRect(0, 0, w, h);
  const ih = 0.66 * h;
  const iw = (ih * WORK_W) / WORK_H;
  const ix = (w - iw) / 2;
  const iy = 14;
  if (image && scratch) {
    const sctx = scratch.getContext('2d');
    const plate = sctx.createImageData(WORK_W, WORK_H);
    platePixels(image.data, plate.data);
    sctx.putImageData(plate, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.globalAlpha = 0.5;
    ctx.drawImage(scratch, ix, iy, iw, ih);
    ctx.globalAlpha = 1;
  }
  ctx.globalCompositeOperation = 'multiply';
  ctx.fillStyle = OBSERVATION.wash;
  ctx.fillRect(ix, iy, iw, ih);
  ctx.globalCompositeOperation = 'source-over';

  const bx = 14;
  const bw = w - 28;
  const by = 0.78 * h;
  const bh = 0.15 * h;
  ctx.lineWidth = 1;
  ctx.strokeStyle = OBSERVATION.box;
  ctx.strokeRect(bx, by, bw, bh);
  if (motion.length > 2) {
    let maxD = 2;
    for (const m of motion) if (m.diff > maxD) maxD = m.diff;
    ctx.beginPath();
    motion.forEach((m, i) => {
      const x = bx + Math.min(1, m.t / seconds) * bw;
      const y = by + bh - (m.diff / maxD) * (bh - 4) - 2;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    });
    ctx.strokeStyle = OBSERVATION.trace;
    ctx.stroke();
  }
  ctx.fillStyle = OBSERVATION.progress;
  ctx.fillRect(bx, by + bh + 6, Math.min(1, Math.max(0, elapsed / seconds)) * bw, 2);
  ctx.restore();
}
