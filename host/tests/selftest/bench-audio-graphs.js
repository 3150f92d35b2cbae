// Offline render speed of the live graph, the same in Chromium and in the desktop window:
// `seconds` at 48 kHz stereo, as a multiple of real time, beside a bare graph of the same
// oscillator count and no automation, and beside the full graph with parts taken out to show
// where the time goes. `root` is where the web folder is served ('' in the window, '/web' on
// the test server).
export async function measureAudioRender({ root, seconds = 60 }) {
  const { AudioEngine } = await import(`${root}/src/audio/audio.js`);
  const rate = 48000;
  const CHORDS = [[110, 164.81, 220, 277.18, 329.63], [98, 146.83, 196, 246.94, 293.66], [87.31, 130.81, 174.61, 220, 261.63]];

  // The full field: three voices with unison, the pool on a chord progression, bass,
  // figure notes, breath automation at 10 Hz, chamber, echo, limiter.
  function playField(engine, ctx, { events = true } = {}) {
    engine.setVoice(2, { on: true });
    engine.setBeat(6);
    engine.setShimmer(0.3);
    engine.engage();
    engine.setSuiteActive(true);
    engine.setSuiteChord(CHORDS[0]);
    engine.setBassNote(55);
    if (!events) return 0;
    const at = new Map();
    const add = (t, fn) => {
      const q = Math.ceil((t * rate) / 128);
      if (q * 128 >= ctx.length) return;
      if (!at.has(q)) at.set(q, []);
      at.get(q).push(fn);
    };
    for (let t = 0.1; t < seconds; t += 0.1) add(t, () => engine.setBreath(0.5 + 0.5 * Math.sin(t)));
    for (let t = 0.25, s = 0; t < seconds; t += 0.25, s++) add(t, () => engine.figureNote(CHORDS[0][s % 5] * 2, 0.4, s % 4 ? 0.72 : 1));
    for (let k = 1; k * 6 < seconds; k++) add(k * 6, () => { engine.setSuiteChord(CHORDS[k % 3]); engine.setBassNote(CHORDS[k % 3][0] / 2); });
    for (const [q, fns] of at) ctx.suspend((q * 128) / rate).then(() => { fns.forEach((f) => f()); ctx.resume(); });
    return at.size;
  }

  function countingContext() {
    const ctx = new OfflineAudioContext(2, seconds * rate, rate);
    const made = [];
    const make = ctx.createOscillator.bind(ctx);
    ctx.createOscillator = () => { const o = make(); made.push(o); return o; };
    ctx.oscillatorsMade = made;
    return { ctx, count: () => made.length };
  }

  // The graph as it was before its pitches and aperture ran k-rate, for the comparison.
  function aRate(engine, ctx) {
    for (const o of ctx.oscillatorsMade) for (const p of [o.frequency, o.detune]) p.automationRate = 'a-rate';
    for (const p of [engine.nodes.filter.frequency, engine.nodes.filter.Q]) p.automationRate = 'a-rate';
  }

  async function time(label, build) {
    const { ctx, count } = countingContext();
    const made = build(ctx) || '';
    const note = typeof made === 'string' ? made : made.note;
    const oscillators = typeof made === 'string' ? count() : made.oscillators;
    const t0 = performance.now();
    await ctx.startRendering();
    const wall = (performance.now() - t0) / 1000;
    return { label, oscillators, wall, speed: seconds / wall, note };
  }

  const rows = [];
  let fieldOscillators = 0;
  rows.push(await time('full graph, playing', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    const n = playField(engine, ctx);
    return `${n} scheduled stops`;
  }));
  rows.push(await time('full graph, playing, pitches and aperture a-rate', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    const n = playField(engine, ctx);
    aRate(engine, ctx);
    return `${n} scheduled stops; as before k-rate`;
  }));
  rows.push(await time('full graph, no events', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    playField(engine, ctx, { events: false });
    return 'no breath, figure or chord changes';
  }));
  rows.push(await time('full graph, no chamber', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    playField(engine, ctx, { events: false });
    engine.nodes.preDelay.disconnect();
    return 'convolver cut off';
  }));
  rows.push(await time('full graph, no chamber, no shaper oversampling', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    playField(engine, ctx, { events: false });
    engine.nodes.preDelay.disconnect();
    engine.nodes.shaper.oversample = 'none';
    return '';
  }));
  fieldOscillators = rows[1].oscillators;
  rows.push(await time('bare graph, same oscillators', (ctx) => {
    const sum = ctx.createGain();
    sum.gain.value = 0.01;
    sum.connect(ctx.destination);
    for (let i = 0; i < fieldOscillators; i++) {
      const o = ctx.createOscillator();
      o.frequency.value = 100 + i * 7;
      o.connect(sum);
      o.start();
    }
    return 'sines into one gain';
  }));
  rows.push(await time('the chamber alone: one stereo source into the convolver', (ctx) => {
    const engine = new AudioEngine({ createContext: () => ctx });
    engine._build();
    const src = ctx.createOscillator();
    const pan = ctx.createStereoPanner();
    pan.pan.value = 0.3;
    src.connect(pan);
    const conv = ctx.createConvolver();
    conv.buffer = engine.nodes.convolver.buffer;
    pan.connect(conv);
    conv.connect(ctx.destination);
    src.start();
    for (const node of [engine.nodes.limiter, engine.nodes.ceremonyGain]) node.disconnect();
    return { note: '5.2 s synthetic impulse (the engine only made it)', oscillators: 1 };
  }));
  return rows;
}
