// The boxes of the texts a lens draws on its layer, so a check of the page's layout can hold
// canvas texts against the page's own controls. Off until asked for: then every fillText of the
// layer also notes its text and its box in the layer's CSS pixels.

function boxOf(ctx, text, x, y) {
  const m = ctx.measureText(text);
  const num = (v, fallback) => (Number.isFinite(v) ? v : fallback);
  const left = x - num(m.actualBoundingBoxLeft, 0);
  const right = x + num(m.actualBoundingBoxRight, m.width);
  const top = y - num(m.actualBoundingBoxAscent, 0);
  const bottom = y + num(m.actualBoundingBoxDescent, 0);
  const t = ctx.getTransform();
  const xs = [];
  const ys = [];
  for (const [px, py] of [[left, top], [right, top], [left, bottom], [right, bottom]]) {
    xs.push(t.a * px + t.c * py + t.e);
    ys.push(t.b * px + t.d * py + t.f);
  }
  return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
}

const NONE = Object.freeze([]);

/** Wraps a layer's context; `take()` hands over what was noted since the last `take()`. */
export function recordTextBoxes(ctx) {
  const fill = ctx.fillText.bind(ctx);
  let on = false;
  let boxes = [];
  ctx.fillText = (text, x, y, maxWidth) => {
    if (on) {
      const s = String(text);
      if (s.trim() && ctx.globalAlpha > 0.05) {
        try {
          boxes.push({ text: s, ...boxOf(ctx, s, x, y) });
        } catch {}
      }
    }
    return maxWidth === undefined ? fill(text, x, y) : fill(text, x, y, maxWidth);
  };
  return {
    set recording(value) { on = Boolean(value); if (!on) boxes = []; },
    get recording() { return on; },
    /** Forgets what earlier frames drew. */
    // While nothing records, a frame's clear and take allocate nothing.
    clear() { if (boxes.length) boxes = []; },
    /** The boxes noted since the last clear, in device pixels of the layer. */
    take() { return boxes.length ? boxes.slice() : NONE; },
  };
}
