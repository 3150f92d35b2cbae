// A page check shared by the Chromium and the WebKitGTK tests: a print's chamber pass runs in
// a helper worker (its convolutions posted to a worker are counted here, whether the worker is
// new or one the page kept from an earlier print) and prints exactly what the same pass gives
// on the page.
export async function workerConvolveCheck() {
  let offPage = 0;
  const native = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function post(message, ...rest) {
    if (message?.op === 'convolve') offPage += 1;
    return native.call(this, message, ...rest);
  };
  try {
    const { convolveStereo } = await import('/web/src/audio/chamber/fft-convolve.js');
    const { openPrintShop } = await import('/web/src/render/print-shop.js');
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
    const here = await convolveStereo(input, impulse, 0.01, { pause: async () => {} });
    const shop = openPrintShop({ helpers: 1 });
    let aside;
    try {
      aside = (await shop.convolve(input, impulse, 0.01)).wet;
    } finally {
      shop.close();
    }
    let differ = 0;
    for (let c = 0; c < 2; c++) for (let i = 0; i < here[c].length; i++) if (aside[c][i] !== here[c][i]) differ += 1;
    return { offPage, differ, frames: aside[0].length };
  } finally {
    Worker.prototype.postMessage = native;
  }
}
