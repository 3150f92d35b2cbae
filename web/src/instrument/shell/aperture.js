// The aperture: one offscreen layer per lens, each the aperture's size in device pixels with a
// transform so lenses draw in CSS pixels; the visible canvas only composites. A layer holds
// pixels only while its lens is drawn or fading out: thirteen full-size layers would hold tens of
// megabytes for lenses nobody is looking at, so the others shrink to one pixel and start again
// from the void when they return.
import { PIG } from '../../lenses/common.js';
import { recordTextBoxes } from '../../lenses/text-boxes.js';

const DPR_MAX = 2;

function makeLayer(doc) {
  const canvas = doc.createElement('canvas');
  canvas.width = 1;
  canvas.height = 1;
  const ctx = canvas.getContext('2d');
  return { canvas, ctx, sized: false, texts: recordTextBoxes(ctx) };
}

export function createAperture(doc, canvas, lensCount, { onLensError } = {}) {
  const win = doc.defaultView;
  const ctx = canvas.getContext('2d');
  const layers = Array.from({ length: lensCount }, () => makeLayer(doc));
  const geo = { W: 1, H: 1, DPR: 1 };
  const failed = new Set();
  // Labels a lens draws over the composite, so they never smear into its trails.
  const labelTexts = recordTextBoxes(ctx);

  function resize() {
    geo.DPR = Math.min(DPR_MAX, win.devicePixelRatio || 1);
    const box = canvas.getBoundingClientRect();
    geo.W = Math.max(1, Math.round(box.width));
    geo.H = Math.max(1, Math.round(box.height));
    const pw = Math.round(geo.W * geo.DPR);
    const ph = Math.round(geo.H * geo.DPR);
    canvas.width = pw;
    canvas.height = ph;
    for (const layer of layers) if (layer.sized) size(layer);
  }

  function size(layer) {
    layer.canvas.width = Math.round(geo.W * geo.DPR);
    layer.canvas.height = Math.round(geo.H * geo.DPR);
    layer.ctx.setTransform(geo.DPR, 0, 0, geo.DPR, 0, 0);
    layer.ctx.fillStyle = PIG.void;
    layer.ctx.fillRect(0, 0, geo.W, geo.H);
    layer.sized = true;
  }

  /** Lets go of the pixels of every layer but these two (the lens drawn and the one fading out, or -1). */
  function keepOnly(shown, fadingOut = -1) {
    for (let i = 0; i < layers.length; i++) {
      const layer = layers[i];
      if (!layer.sized || i === shown || i === fadingOut) continue;
      layer.canvas.width = 1;
      layer.canvas.height = 1;
      layer.sized = false;
      layer.labelBoxes = [];
    }
  }

  // One lens that throws never ends the frame loop: it is reported once per kind of failure.
  function reportOnce(index, lens, error) {
    const key = `${index}:${error && error.message}`;
    if (failed.has(key)) return;
    failed.add(key);
    if (onLensError) onLensError(lens, error);
  }

  function render(index, lens, state) {
    if (!lens) return;
    const layer = layers[index];
    if (!layer) return;
    if (!layer.sized) size(layer);
    layer.texts.clear();
    layer.ctx.save();
    try {
      lens.render(layer.ctx, geo.W, geo.H, state);
    } catch (error) {
      reportOnce(index, lens, error);
    } finally {
      layer.ctx.restore();
      layer.ctx.setTransform(geo.DPR, 0, 0, geo.DPR, 0, 0);
      layer.ctx.globalAlpha = 1;
    }
  }

  function composite(active, previous, fade) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = PIG.void;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    if (fade < 1 && previous >= 0 && layers[previous] && layers[previous].sized) {
      ctx.globalAlpha = 1 - fade;
      ctx.drawImage(layers[previous].canvas, 0, 0);
    }
    ctx.globalAlpha = fade;
    if (layers[active] && layers[active].sized) ctx.drawImage(layers[active].canvas, 0, 0);
    ctx.globalAlpha = 1;
  }

  /** The lens's labels, drawn on the composite at the lens's own opacity in the cross-fade. */
  function labels(index, lens, alpha) {
    const layer = layers[index];
    if (!lens || typeof lens.drawLabels !== 'function' || !layer || !layer.sized || !(alpha > 0)) return;
    labelTexts.clear();
    ctx.save();
    ctx.setTransform(geo.DPR, 0, 0, geo.DPR, 0, 0);
    ctx.globalAlpha = alpha;
    try {
      lens.drawLabels(ctx, geo.W, geo.H);
    } catch (error) {
      reportOnce(index, lens, error);
    } finally {
      ctx.restore();
      layer.labelBoxes = labelTexts.take();
    }
  }

  /** A point of a pointer event in aperture CSS pixels. */
  function pointOf(e) {
    const box = canvas.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  }

  /**
   * The texts the lens at `index` drew in its last frame, with their boxes in page pixels
   * (recording starts on the first call, so the first answer may be empty).
   */
  function textBoxes(index) {
    for (const layer of layers) layer.texts.recording = true;
    labelTexts.recording = true;
    const layer = layers[index];
    if (!layer) return [];
    const box = canvas.getBoundingClientRect();
    return [...layer.texts.take(), ...(layer.labelBoxes || [])].map((b) => ({
      text: b.text,
      left: box.left + b.left / geo.DPR, top: box.top + b.top / geo.DPR,
      right: box.left + b.right / geo.DPR, bottom: box.top + b.bottom / geo.DPR,
    }));
  }

  return { geo, layers, resize, render, composite, labels, keepOnly, pointOf, textBoxes };
}
