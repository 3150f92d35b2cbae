// A page check shared by the Chromium and the WebKitGTK tests: the chamber's FFT pass runs in
// a worker (counted here) and prints exactly what the same pass gives on the page.
export async function workerConvolveCheck() {
  let made = 0;
  const Native = globalThis.Worker;
  globalThis.Worker = class extends Native {
    constructor(...args) {
      super(...args);
      made += 1;
    }
  };
  try {
    const { convolveStereoAside, convolveStereo } = await import('/web/src/audio/chamber/fft-convolve.js');
    const signal = (n, seed) => {
      const a = new Float32Array(n);
      let s = seed;
      for (let i = 0; i < n; i++) {
        s = (s * 1103515245 + 12345) % 2147483648;
        a[i] = s / 1073741824 - 1;
      }
      return a;
    };
    const input = [signal(50000, 1), signal(50000, 2)];
    const impulse = [signal(3000, 3), signal(3000, 4)];
    const aside = await convolveStereoAside(input, impulse, 0.01);
    const here = await convolveStereo(input, impulse, 0.01, { pause: async () => {} });
    let differ = 0;
    for (let c = 0; c < 2; c++) for (let i = 0; i < here[c].length; i++) if (aside[c][i] !== here[c][i]) differ += 1;
    return { made, differ, frames: aside[0].length };
  } finally {
    globalThis.Worker = Native;
  }
}
