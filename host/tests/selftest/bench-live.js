// Probe: the live instrument for the window bench. `mode=field`: the instrument page engaged
// on the FIELD lens; `mode=bare`: a blank page playing one oscillator. Either way the playing
// span is framed by "bench: start live" and "bench: end live" lines, so the driver can read the
// window's threads around it.
import { finish, query, report } from './bench-report.js';

const SECONDS = Number(query.get('seconds') || 60);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(test, ms, what) {
  const end = performance.now() + ms;
  while (!test()) {
    if (performance.now() > end) throw new Error(`no ${what} within ${ms} ms`);
    await sleep(50);
  }
}

async function field() {
  await until(() => window.__rarareviBooted === true, 20000, 'boot');
  document.getElementById('engage').click();
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '1', code: 'Digit1', bubbles: true }));
  await until(() => Boolean(window.ULMA?.audio?.engaged), 10000, 'engaged instrument');
  // Parts of the live graph taken out, to show what the audio thread spends on them.
  const n = window.ULMA.audio.nodes;
  const cut = (query.get('cut') || '').split(',');
  if (cut.includes('chamber')) n.preDelay.disconnect();
  if (cut.includes('oversampling')) n.shaper.oversample = 'none';
  if (cut.includes('lens')) document.body.style.visibility = 'hidden';
  return () => ({ engaged: Boolean(window.ULMA?.audio?.engaged), size: [innerWidth, innerHeight] });
}

async function bare() {
  const ctx = new AudioContext();
  const osc = ctx.createOscillator();
  const g = ctx.createGain();
  g.gain.value = 0.1;
  osc.connect(g);
  g.connect(ctx.destination);
  osc.start();
  await ctx.resume();
  await until(() => ctx.state === 'running', 10000, 'running audio context');
  return () => ({ state: ctx.state, size: [innerWidth, innerHeight] });
}

finish(async () => {
  const state = query.get('mode') === 'bare' ? await bare() : await field();
  await sleep(3000); // past the engage ramp and the first drawing
  await report('bench: start live');
  await sleep(SECONDS * 1000);
  await report('bench: end live');
  return state();
});
