// Offline renders of audio graphs, and the measurements tests make on them.
//
// The module loads in both places: in Chromium (imported by a page through the static
// server as "/test/support/offline-render.js") it renders and measures; in node the same
// measurement functions work on plain Float32Arrays, and `openRenderPage()` gives a page to
// evaluate render scenarios in.
//
//   const rp = await openRenderPage();
//   const r = await rp.page.evaluate(async () => {
//     const { renderEngine, peakFrequency } = await import('/test/support/offline-render.js');
//     const { AudioEngine } = await import('/web/src/audio/audio.js');
//     const buf = await renderEngine(AudioEngine, { seconds: 3 }, (engine, at) => {
//       engine.engage();
//       at(1.0, () => engine.setBeat(10));
//     });
//     return peakFrequency(buf.getChannelData(0), buf.sampleRate, 100, 200);
//   });
//   await rp.close();

// Renders `seconds` of an engine built on an OfflineAudioContext. `script(engine, at, ctx)`
// runs before rendering; `at(t, fn)` runs fn when the render reaches time t (rounded up to
// the 128-frame render quantum).
export async function renderEngine(EngineClass, { seconds, sampleRate = 48000, channels = 2, options = {} }, script) {
  const ctx = new OfflineAudioContext(channels, Math.ceil(seconds * sampleRate), sampleRate);
  const engine = new EngineClass({ ...options, createContext: () => ctx });
  // One suspend per render quantum (the platform allows no more); calls in one quantum run in order.
  const quanta = new Map();
  const at = (t, fn) => {
    const q = Math.ceil((t * sampleRate) / 128);
    if (!quanta.has(q)) quanta.set(q, []);
    quanta.get(q).push(fn);
  };
  await script(engine, at, ctx);
  const pending = [];
  for (const [q, fns] of quanta) {
    if (q * 128 >= ctx.length) continue; // past the end: never reached
    pending.push(ctx.suspend((q * 128) / sampleRate).then(() => { for (const fn of fns) fn(); return ctx.resume(); }));
  }
  const buffer = await ctx.startRendering();
  await Promise.all(pending);
  return buffer;
}

// Frame index of a time.
export const frameAt = (rate, t) => Math.max(0, Math.round(t * rate));

// Magnitude of one frequency over data[start, end), normalised so a sine of amplitude a reads a.
export function goertzel(data, rate, freq, start = 0, end = data.length) {
  const n = end - start;
  const w = (2 * Math.PI * freq) / rate;
  const coeff = 2 * Math.cos(w);
  let s1 = 0;
  let s2 = 0;
  for (let i = start; i < end; i++) {
    // A Hann window keeps a strong neighbour from leaking into the bin.
    const hann = 0.5 - 0.5 * Math.cos((2 * Math.PI * (i - start)) / (n - 1));
    const s0 = data[i] * hann + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return (Math.sqrt(Math.max(0, power)) * 2) / (n * 0.5);
}

// The strongest frequency in lo..hi, scanned in `step` Hz.
export function peakFrequency(data, rate, lo, hi, step = 0.05, start = 0, end = data.length) {
  let best = { freq: lo, mag: -1 };
  for (let f = lo; f <= hi + 1e-9; f += step) {
    const mag = goertzel(data, rate, f, start, end);
    if (mag > best.mag) best = { freq: f, mag };
  }
  return best;
}

export function rms(data, start = 0, end = data.length) {
  let sum = 0;
  for (let i = start; i < end; i++) sum += data[i] * data[i];
  return Math.sqrt(sum / Math.max(1, end - start));
}

export function peakAbs(data, start = 0, end = data.length) {
  let peak = 0;
  for (let i = start; i < end; i++) peak = Math.max(peak, Math.abs(data[i]));
  return peak;
}

export function monoSum(buffer) {
  const out = new Float32Array(buffer.length);
  for (let c = 0; c < buffer.numberOfChannels; c++) {
    const d = buffer.getChannelData(c);
    for (let i = 0; i < out.length; i++) out[i] += d[i] / buffer.numberOfChannels;
  }
  return out;
}

// The amplitude envelope (|x| averaged over `hop` frames), at rate / hop, mean removed.
export function envelope(data, rate, hop = 96, start = 0, end = data.length) {
  const n = Math.floor((end - start) / hop);
  const env = new Float32Array(n);
  for (let k = 0; k < n; k++) {
    let sum = 0;
    for (let i = 0; i < hop; i++) sum += Math.abs(data[start + k * hop + i]);
    env[k] = sum / hop;
  }
  let mean = 0;
  for (const v of env) mean += v / n;
  for (let k = 0; k < n; k++) env[k] -= mean;
  return { data: env, rate: rate / hop };
}

// The strongest modulation frequency of the envelope in lo..hi Hz.
export function envelopePeak(data, rate, lo, hi, { step = 0.05, start = 0, end = data.length, hop = 96 } = {}) {
  const env = envelope(data, rate, hop, start, end);
  return peakFrequency(env.data, env.rate, lo, hi, step);
}

// 16-bit PCM WAV bytes of a buffer, for listening to a render.
export function wavBytes(buffer) {
  const ch = Math.min(2, buffer.numberOfChannels);
  const frames = buffer.length;
  const size = frames * ch * 2;
  const out = new DataView(new ArrayBuffer(44 + size));
  const text = (o, s) => { for (let i = 0; i < s.length; i++) out.setUint8(o + i, s.charCodeAt(i)); };
  text(0, 'RIFF'); out.setUint32(4, 36 + size, true); text(8, 'WAVE');
  text(12, 'fmt '); out.setUint32(16, 16, true); out.setUint16(20, 1, true); out.setUint16(22, ch, true);
  out.setUint32(24, buffer.sampleRate, true); out.setUint32(28, buffer.sampleRate * ch * 2, true);
  out.setUint16(32, ch * 2, true); out.setUint16(34, 16, true);
  text(36, 'data'); out.setUint32(40, size, true);
  const chans = Array.from({ length: ch }, (_, c) => buffer.getChannelData(c));
  let o = 44;
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < ch; c++) {
      const v = Math.max(-1, Math.min(1, chans[c][i]));
      out.setInt16(o, Math.round(v < 0 ? v * 0x8000 : v * 0x7fff), true);
      o += 2;
    }
  }
  return new Uint8Array(out.buffer);
}

// Node side: one Chromium page on the repository's static server, ready to import modules.
export async function openRenderPage() {
  const { launchBrowser } = await import('./browser.js');
  const b = await launchBrowser();
  const { page, errors } = await b.open('/test/pages/listen.html');
  return { page, errors, origin: b.origin, close: () => b.close() };
}
