// Steps CYMATICS's grains and draws them off the page's thread: a job brings the grains (their
// buffers travel back and forth, so they live in one place), the frame's field and pokes, and
// goes back with them and the plate's grains drawn as a bitmap.
import { stepGrains, pokeGrains } from './cymatics-grains.js';

let canvas = null;
let ctx = null;
let image = null;
let pixels = null;

self.onmessage = (e) => {
  const m = e.data;
  if (m.release) {
    canvas = null;
    ctx = null;
    image = null;
    pixels = null;
    return;
  }
  const side = m.side;
  if (!canvas || canvas.width !== side) {
    canvas = new OffscreenCanvas(side, side);
    ctx = canvas.getContext('2d');
    image = ctx.createImageData(side, side);
    pixels = new Uint32Array(image.data.buffer);
  }
  const field = { gx: m.gx, gy: m.gy, settled: new Int32Array(m.gx.length) };
  const random = Math.random;
  const respawn = (i) => {
    const rr = Math.sqrt(random());
    const a = 6.2832 * random();
    field.gx[i] = rr * Math.cos(a);
    field.gy[i] = rr * Math.sin(a);
  };
  stepGrains(field, pixels, side, m.R, m.f, random, respawn);
  pokeGrains(field, m.pokes, m.pokeCount, random);
  ctx.putImageData(image, 0, 0);
  const bitmap = canvas.transferToImageBitmap();
  self.postMessage({ id: m.id, t: m.t, side, bitmap, gx: m.gx, gy: m.gy }, [bitmap, m.gx.buffer, m.gy.buffer]);
};
