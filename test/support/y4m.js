// A YUV4MPEG2 file (I420) of one RGBA picture repeated, for Chromium's fake camera. Chromium reads
// the planes as BT.601 studio range (Y 16–235, chroma 16–240) whatever the header says, so they
// are written that way: the page's video frame then shows the picture's own colours (written
// full range, every camera frame came out with stretched contrast, about +9 a channel on a light wall).
import fs from 'node:fs';

export function y4mBytes(rgba, width, height, frames) {
  const y = Buffer.alloc(width * height);
  const u = Buffer.alloc((width / 2) * (height / 2));
  const v = Buffer.alloc(u.length);
  const byte = (x) => Math.max(0, Math.min(255, Math.round(x)));
  for (let j = 0; j < height; j++) {
    for (let i = 0; i < width; i++) {
      const k = 4 * (j * width + i);
      y[j * width + i] = byte(16 + (219 / 255) * (0.299 * rgba[k] + 0.587 * rgba[k + 1] + 0.114 * rgba[k + 2]));
    }
  }
  for (let j = 0; j < height / 2; j++) {
    for (let i = 0; i < width / 2; i++) {
      const k = 4 * (2 * j * width + 2 * i);
      const [r, g, b] = [rgba[k], rgba[k + 1], rgba[k + 2]];
      u[j * (width / 2) + i] = byte(128 + (224 / 255) * (-0.168736 * r - 0.331264 * g + 0.5 * b));
      v[j * (width / 2) + i] = byte(128 + (224 / 255) * (0.5 * r - 0.418688 * g - 0.081312 * b));
    }
  }
  const parts = [Buffer.from(`YUV4MPEG2 W${width} H${height} F30:1 Ip A1:1 C420mpeg2 XCOLORRANGE=LIMITED\n`)];
  for (let f = 0; f < frames; f++) parts.push(Buffer.from('FRAME\n'), y, u, v);
  return Buffer.concat(parts);
}

export const writeY4m = (file, rgba, width, height, frames) => fs.writeFileSync(file, y4mBytes(rgba, width, height, frames));
