// SPECIMEN's form drawn from its tinted frame: the halo (the bloom and the two turned ghosts,
// composed at half the frame's size) scaled up, then the banded form over it, squashed. The
// page's thread and the worker draw with this one function, so both give the same pixels.

/**
 * `ctx` is set to draw in CSS px; `halo` is a canvas the size of `src.tintHalf`; `p` holds the
 * frame's centre (`cx`, `cy`), `size`, squash (`sx`, `sy`), the halo's and ghosts' alphas, the
 * ghosts' `turn`, the bands' alpha and each band's shift `dx`.
 */
export function composeSpecimen(ctx, halo, src, p) {
  const hc = halo.getContext('2d');
  const hw = halo.width;
  const hh = halo.height;
  hc.globalAlpha = 1;
  hc.clearRect(0, 0, hw, hh);
  hc.globalAlpha = p.haloAlpha;
  hc.drawImage(src.bloom, 0, 0, hw, hh);
  if (p.ghostAlpha > 0.03) {
    hc.globalAlpha = p.ghostAlpha;
    for (let k = 0; k < 2; k++) {
      hc.setTransform(1, 0, 0, 1, hw / 2, hh / 2);
      hc.rotate((k === 0 ? -1 : 1) * p.turn);
      hc.drawImage(src.tintHalf, -hw / 2, -hh / 2, hw, hh);
    }
    hc.setTransform(1, 0, 0, 1, 0, 0);
  }
  hc.globalAlpha = 1;
  const { size, dx } = p;
  const half = size / 2;
  const tint = src.tint;
  ctx.save();
  ctx.translate(p.cx, p.cy);
  ctx.scale(p.sx, p.sy);
  ctx.drawImage(halo, -half, -half, size, size);
  const bands = dx.length;
  const strip = tint.height / bands;
  ctx.globalAlpha = p.bandAlpha;
  for (let b = 0; b < bands; b++) {
    ctx.drawImage(tint, 0, b * strip, tint.width, strip, -half + dx[b], -half + b * size / bands, size, size / bands + 0.6);
  }
  ctx.restore();
}
