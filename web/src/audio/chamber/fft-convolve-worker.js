// The chamber's FFT pass on a thread of its own: the page keeps drawing while a print
// convolves, and the passes of one archive convolve side by side. Same code, same bytes.
import { convolveStereo } from './fft-convolve.js';

self.onmessage = async ({ data: { input, impulse, scale } }) => {
  try {
    const out = await convolveStereo(input, impulse, scale, { pause: async () => {} });
    self.postMessage({ out }, out.map((c) => c.buffer));
  } catch (e) {
    self.postMessage({ error: (e && e.message) || String(e) });
  }
};
