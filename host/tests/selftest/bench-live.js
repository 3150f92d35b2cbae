// Probe: the live instrument for the window bench. `mode=field`: the instrument page engaged
// on the FIELD lens; `mode=bare`: a blank page playing one oscillator. Either way the playing
// span is framed by "bench: start live" and "bench: end live" lines, so the driver can read the
// window's threads around it.
import { finish, query, report } from './bench-report.js';
import { sleep, until } from './wait.js';

const SECONDS = Number(query.get('seconds') || 60);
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
  // The strips drawn beside the lens: hidden, they no longer widen the repainted area.
  if (cut.includes('scope')) document.getElementById('scope-strip').style.visibility = 'hidden';
  if (cut.includes('readouts')) for (const e of document.querySelectorAll('.readouts, #ro-phase')) e.style.visibility = 'hidden';
  if (cut.includes('audio')) await window.ULMA.audio.ctx.suspend();
  if (cut.includes('sources')) n.sum.disconnect();
  return () => ({ engaged: Boolean(window.ULMA?.audio?.engaged), size: [innerWidth, innerHeight], rate: window.ULMA.audio.ctx.sampleRate, split: Boolean(n.chamber && n.chamber.split) });
}

// One oscillator at a tenth, through `through(ctx)` when given, into the destination.
async function bare(through = null) {
  const ctx = new AudioContext();
  const osc = ctx.createOscillator();
  const g = ctx.createGain();
  g.gain.value = 0.1;
  osc.connect(g);
  const last = through ? through(ctx) : g;
  if (last !== g) g.connect(last);
  last.connect(ctx.destination);
  osc.start();
  await ctx.resume();
  await until(() => ctx.state === 'running', 10000, 'running audio context');
  return () => ({ state: ctx.state, size: [innerWidth, innerHeight] });
}

// A canvas the size of the window redrawn every frame, as a floor for what drawing costs here.
async function canvasOnly() {
  const c = document.createElement('canvas');
  c.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh';
  document.body.appendChild(c);
  c.width = innerWidth; c.height = innerHeight;
  const g = c.getContext('2d');
  const tick = (t) => {
    g.fillStyle = `rgba(20,18,24,0.35)`;
    g.fillRect(0, 0, c.width, c.height);
    g.fillStyle = '#c4a06a';
    g.fillRect(100 + 50 * Math.sin(t / 500), 100, 20, 20);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => ({ size: [innerWidth, innerHeight] });
}

// The instrument's graph alone, engaged on a page that draws nothing; `offline=1` first times
// an offline render of the same graph, for the realtime/offline comparison.
async function graphOnly() {
  const { AudioEngine } = await import('/src/audio/audio.js');
  let offline = null;
  if (query.get('offline')) {
    const secs = 20;
    const e = new AudioEngine({ createContext: () => new OfflineAudioContext(2, 44100 * secs, 44100), random: () => 0.5 });
    e.engage();
    e.setBreath(0.5);
    const t0 = performance.now();
    await e.ctx.startRendering();
    offline = secs / ((performance.now() - t0) / 1000);
  }
  if (query.get('only') === 'chamber') {
    // The platform's convolver alone with the whole room, for its share of time and memory.
    const { buildImpulse, roomConvolver } = await import('/src/audio/chamber/chamber.js');
    return bare((ctx) => roomConvolver(ctx, buildImpulse(ctx)));
  }
  const engine = new AudioEngine();
  engine.engage();
  engine.setBreath(0.5);
  await until(() => engine.ctx.state === 'running', 10000, 'running audio context');
  return () => ({ state: engine.ctx.state, offline, rate: engine.ctx.sampleRate, split: Boolean(engine.nodes.chamber.split) });
}

finish(async () => {
  const mode = query.get('mode');
  const state = mode === 'bare' ? await bare() : mode === 'canvas' ? await canvasOnly() : mode === 'graph' ? await graphOnly() : await field();
  await sleep(3000); // past the engage ramp and the first drawing
  // The page's frames in the span: how often the view was asked to draw.
  let frames = 0;
  let counting = true;
  const count = () => { frames++; if (counting) requestAnimationFrame(count); };
  const drawnNow = () => (Number.isFinite(window.ULMA?.frame) ? window.ULMA.frame : null);
  await report('bench: start live');
  const t0 = performance.now();
  const drawn0 = drawnNow();
  requestAnimationFrame(count);
  await sleep(SECONDS * 1000);
  counting = false;
  const span = (performance.now() - t0) / 1000;
  const drawn = drawn0 === null ? null : Math.round((10 * (drawnNow() - drawn0)) / span) / 10;
  await report('bench: end live');
  return { ...state(), fps: Math.round((10 * frames) / span) / 10, drawn };
});
