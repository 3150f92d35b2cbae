// Cost of one hand-grammar step (21-point landmarks of up to two hands → the protocol → the
// engine's operations), median over 10,000 frames of a scripted session, in node and in
// Chromium (with an idle engine, and in Chromium also with the real AudioEngine engaged).
// The 30 Hz sensing loop should leave the frame budget to drawing: aim well under 1 ms.
import { performance } from 'node:perf_hooks';
import { measureGrammar, idleEngine } from './support/hand-grammar.js';
import { launchBrowser } from '../test/support/browser.js';

const FRAMES = 10000;
const row = (cells) => `| ${cells.join(' | ')} |`;
const ms = (v) => (Number.isFinite(v) ? (v < 0.01 ? v.toFixed(4) : v.toFixed(3)) : '—');

const rows = [];
const nodeRun = measureGrammar({ engine: idleEngine(), count: FRAMES, now: () => performance.now() });
rows.push(['node', 'idle engine', nodeRun]);

let browser = null;
try {
  browser = await launchBrowser();
  const { page, context } = await browser.open('/test/browser/');
  const chromium = await page.evaluate(async (count) => {
    const { measureGrammar, idleEngine } = await import('/bench/support/hand-grammar.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const idle = measureGrammar({ engine: idleEngine(), count });
    const engine = new AudioEngine({ warn: () => {} });
    engine.engage();
    const real = measureGrammar({ engine, count });
    engine.standby(0);
    return { idle, real };
  }, FRAMES);
  rows.push(['Chromium', 'idle engine', chromium.idle], ['Chromium', 'AudioEngine, engaged', chromium.real]);
  await context.close();
} catch (e) {
  rows.push(['Chromium', `unavailable: ${e.message.split('\n')[0]}`, null]);
} finally {
  if (browser) await browser.close();
}

console.log(`Hand grammar step, landmarks → engine calls, ${FRAMES} frames after 600 of warm-up (ms per frame)`);
console.log(row(['runtime', 'engine', 'median', 'p95', 'max', 'mean', '100-frame batch median', 'clock step', 'marks / phrases']));
console.log(row(Array(9).fill('---')));
for (const [where, engine, r] of rows) {
  if (!r) { console.log(row([where, engine, '—', '—', '—', '—', '—', '—', '—'])); continue; }
  // A step shorter than the clock's resolution reads as 0: say so instead.
  const fine = (v) => (v < r.tick ? `< ${ms(r.tick)}` : ms(v));
  console.log(row([where, engine, fine(r.median), fine(r.p95), ms(r.max), ms(r.mean), ms(r.batchMedian), ms(r.tick), `${r.marks} / ${r.phrases}`]));
}
