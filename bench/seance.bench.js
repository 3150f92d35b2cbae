// The camera reading's cost per sample (a 640 × 480 frame → 96 × 72 → features), alone and with
// the observation drawing, in Chromium and in the desktop window (WebKitGTK); and the séance
// composition time in node. Both engines run host/tests/selftest/bench-seance-sample.js.
import { launchBrowser } from '../test/support/browser.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';
import { composeSeance, PROTOCOLS } from '../web/src/composition/seance.js';

const SAMPLES = 300;
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const row = (cells) => `| ${cells.join(' | ')} |`;
const fig = (xs, p) => (xs && xs.length ? pct(xs, p).toFixed(3) : '—');

const browser = await launchBrowser();
let chromium;
try {
  const { page, context } = await browser.open(null);
  await page.goto(`${browser.origin}/test/browser/`);
  chromium = await page.evaluate(async (samples) => {
    const { measureSamples } = await import('/host/tests/selftest/bench-seance-sample.js');
    return measureSamples({ root: '/web', samples });
  }, SAMPLES);
  await context.close();
} finally {
  await browser.close();
}
let webkit = { error: windowUnavailable() };
if (!webkit.error) {
  const run = await runInWindow({ page: `/__selftest/bench-blank.html?samples=${SAMPLES}`, probe: '/__selftest/bench-seance.js', timeoutMs: 120000 });
  webkit = run.error ? { error: run.error } : run.result;
}

console.log(`Camera sample, 640 × 480 → 96 × 72 → features, ${SAMPLES} samples after 20 of warm-up (ms, timed in batches of ten)`);
console.log(row(['engine', 'step', 'median', 'p95', 'max']));
console.log(row(['---', '---', '---:', '---:', '---:']));
for (const [name, r] of [['Chromium (headless)', chromium], ['desktop window (WebKitGTK)', webkit]]) {
  if (!r || r.error) {
    console.log(row([name, '—', '—', '—', r ? r.error : 'no figures']));
    continue;
  }
  console.log(row([name, 'sample', fig(r.sample, 0.5), fig(r.sample, 0.95), fig(r.sample, 1)]));
  console.log(row([name, 'sample + observation drawing', fig(r.withDrawing, 0.5), fig(r.withDrawing, 0.95), fig(r.withDrawing, 1)]));
}
const plates = [chromium, webkit].filter((r) => r && r.plate).map((r) => r.plate.join('/'));
console.log(`Observation plate, mean R/G/B inside the image of one fixed frame: ${plates.join(' (Chromium) · ')}${plates.length > 1 ? ' (window)' : ''}`);

const ROUNDS = 2000;
const times = [];
for (const p of PROTOCOLS) {
  for (const minutes of [10, 20, 30, 45]) {
    const vector = { motility: 0.4, lux: 0.6, warmth: 0.1, respiration: 9, respConfidence: 0.5, hour: 22 };
    for (let i = 0; i < 50; i += 1) composeSeance(p.id, minutes, vector);
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < ROUNDS; i += 1) composeSeance(p.id, minutes, vector);
    times.push({ id: `${p.id} ${minutes} min`, us: Number(process.hrtime.bigint() - t0) / 1000 / ROUNDS });
  }
}
console.log('');
console.log(`Séance composition in node, mean of ${ROUNDS} compositions (µs)`);
console.log(row(['protocol', '10 min', '20 min', '30 min', '45 min']));
console.log(row(['---', '---:', '---:', '---:', '---:']));
for (const p of PROTOCOLS) console.log(row([p.id, ...[10, 20, 30, 45].map((m) => times.find((t) => t.id === `${p.id} ${m} min`).us.toFixed(1))]));
