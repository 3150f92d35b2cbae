// Decode time of the whole sound bank in Chromium: every Ogg, then every WAV twin, then the
// rooms, each through decodeAudioData of one OfflineAudioContext. Median of three passes.
import fs from 'node:fs';
import { openRenderPage } from '../test/support/offline-render.js';

if (!fs.existsSync('web/assets/bank/manifest.json')) {
  console.log('assets decode bench: no generated assets (run make assets)');
  process.exit(1);
}
const rp = await openRenderPage();
const r = await rp.page.evaluate(async () => {
  const manifest = await (await fetch('/web/assets/bank/manifest.json')).json();
  const stems = manifest.layers.map((l) => l.file.replace(/\.ogg$/, ''));
  stems.push('prophet_strike_sub', 'prophet_strike_grave', 'prophet_strike_med', 'prophet_strike_aigu');
  const sets = {
    ogg: stems.map((s) => `/web/assets/bank/${s}.ogg`),
    wav: stems.map((s) => `/web/assets/bank/${s}.wav`),
    rooms: ['glass', 'deep', 'grain', 'shimmer'].map((s) => `/web/assets/chambers/${s}.mp3`),
  };
  const out = {};
  for (const [kind, urls] of Object.entries(sets)) {
    const bytes = await Promise.all(urls.map(async (u) => (await fetch(u)).arrayBuffer()));
    const times = [];
    let seconds = 0;
    for (let pass = 0; pass < 3; pass++) {
      const ctx = new OfflineAudioContext(1, 1, 48000);
      const t0 = performance.now();
      seconds = 0;
      for (const b of bytes) seconds += (await ctx.decodeAudioData(b.slice(0))).duration;
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    out[kind] = { files: urls.length, mb: bytes.reduce((s, b) => s + b.byteLength, 0) / 1e6, seconds, ms: times[1] };
  }
  return out;
});
await rp.close();
const row = (a, b, c, d, e) => console.log(`${a.padEnd(8)}${b.padStart(7)}${c.padStart(10)}${d.padStart(12)}${e.padStart(14)}`);
row('kind', 'files', 'MB', 'audio (s)', 'decode (ms)');
for (const [kind, v] of Object.entries(r)) row(kind, String(v.files), v.mb.toFixed(2), v.seconds.toFixed(0), v.ms.toFixed(0));
