// CYMATICS's grains: one frame's descent of the plate's field, drawn into a pixel buffer the
// plate's size. The page's thread and the worker step and draw with these functions alike.
import { plateField } from './cymatics-field.js';

export const GRAINS = 5600;

/** Grain positions on the unit disc and the scratch list of settled grains. */
export function grainField(count = GRAINS) {
  return { gx: new Float32Array(count), gy: new Float32Array(count), settled: new Int32Array(count) };
}

function plot(pixels, x, y, size, side, colour) {
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  for (let dy = 0; dy < size; dy++) {
    const yy = y0 + dy;
    if (yy < 0 || yy >= side) continue;
    const row = yy * side;
    for (let dx = 0; dx < size; dx++) {
      const xx = x0 + dx;
      if (xx >= 0 && xx < side) pixels[row + xx] = colour;
    }
  }
}

/**
 * Moves every grain one frame down the field's square and draws it into `pixels` (side × side,
 * cleared first), the plate's centre at side / 2 and its radius R px. `f` holds the packed slots
 * `packed` and their count `ns`, `hasField`, `drive`, grain `size` and the two colours (loose,
 * at rest) as 0xAABBGGRR; `respawn(i)` puts a grain that left the disc back on it.
 */
export function stepGrains(field, pixels, side, R, f, random, respawn) {
  const { gx, gy, settled } = field;
  const count = gx.length;
  const { packed, ns, hasField, drive, size } = f;
  const eps = 0.008;
  const pull = 0.0007 * drive;
  const shake = 0.0026 * drive;
  const shaped = hasField && drive > 0.01;
  const c = side / 2;
  pixels.fill(0);
  let nSettled = 0;
  for (let i = 0; i < count; i++) {
    let x = gx[i];
    let y = gy[i];
    let z0 = 1;
    if (shaped) {
      z0 = plateField(packed, ns, x, y);
      const dzx = (plateField(packed, ns, x + eps, y) - z0) / eps;
      const dzy = (plateField(packed, ns, x, y + eps) - z0) / eps;
      x -= z0 * dzx * pull;
      y -= z0 * dzy * pull;
      const s = shake * Math.abs(z0);
      x += (random() * 2 - 1) * s;
      y += (random() * 2 - 1) * s;
    } else {
      x += (random() * 2 - 1) * 0.0006;
      y += (random() * 2 - 1) * 0.0006;
    }
    gx[i] = x;
    gy[i] = y;
    if (!(x * x + y * y <= 1)) respawn(i);
    if (hasField && Math.abs(z0) < 0.12) settled[nSettled++] = i;
    else plot(pixels, c + gx[i] * R, c + gy[i] * R, size, side, f.loose);
  }
  for (let n = 0; n < nSettled; n++) {
    const i = settled[n];
    plot(pixels, c + gx[i] * R, c + gy[i] * R, size, side, f.rest);
  }
}

/** A poke shakes the grains (every third) near it: `pokes` holds [ux, uy, strength] on the disc. */
export function pokeGrains(field, pokes, n, random) {
  const { gx, gy } = field;
  for (let k = 0; k < n; k++) {
    const ux = pokes[3 * k];
    const uy = pokes[3 * k + 1];
    const f = pokes[3 * k + 2];
    for (let i = 0; i < gx.length; i += 3) {
      const dx = gx[i] - ux;
      const dy = gy[i] - uy;
      if (dx * dx + dy * dy < 0.06) {
        gx[i] += (random() - 0.5) * f;
        gy[i] += (random() - 0.5) * f;
      }
    }
  }
}
