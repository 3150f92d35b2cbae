// Each built lens drawn with a fixed LensState: it lights its own pigment, silence is darker
// than full amplitude, and ORBITAL survives a note far below its carrier. A shaping lens is
// bound first to an unbuilt engine (CONSOLE with an analyser that hears the sound or nothing,
// CYCLE with a painted loop that runs or stands); SPECIMEN waits for its frames.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

// Runs in the page: renders `frames` frames of a lens with a fixed state and returns stats.
async function drawLens(page, { module, name, frames = 60, w = 720, h = 450, state, pigment, fresh = true, setup = null }) {
  return page.evaluate(async ({ module, name, frames, w, h, state, pigment, fresh, setup }) => {
    const mod = await import(module);
    const common = await import('/web/src/lenses/common.js');
    const factory = mod[`create${name[0]}${name.slice(1).toLowerCase()}Lens`];
    const loud = state.amp > 0;
    // NEURAL grows its arbor from a seed of the page clock: both draws get the same one.
    const options = { specimen: { base: '/web/assets/' }, neural: { now: () => 417 } }[setup] || {};
    const lens = fresh && factory ? factory(options) : mod[name];
    if (setup === 'audio' || setup === 'console') {
      const { AudioEngine } = await import('/web/src/audio/audio.js');
      const audio = new AudioEngine();
      audio.voices[2].on = true;
      if (setup === 'console') audio.getSpectrum = () => (loud ? Uint8Array.from({ length: 1024 }, (_, i) => 230 * Math.exp(-i / 90)) : null);
      lens.bind(audio, () => {});
    } else if (setup === 'cycle') {
      const { CycleEngine } = await import('/web/src/composition/cycle-engine.js');
      const cycle = new CycleEngine({ applyPerf() {} }, { bpm: 72 });
      for (let r = 0; r < 6; r++) for (let c = 0; c < 16; c++) if ((r + c) % 2 === 0 || r === 4) cycle.setCell(r, c, 1);
      cycle.on = loud;
      cycle.step = loud ? 4 : -1;
      lens.bind(cycle);
    } else if (setup === 'specimen') {
      lens.render(document.createElement('canvas').getContext('2d'), w, h, { t: 0, dt: 0, amp: 0, breath: { value: 0 }, voices: [], pokes: [] });
      while (lens.decodedBytes < 60 * 600 * 600 * 4) await new Promise((r) => setTimeout(r, 20));
    }
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = common.PIG.void;
    ctx.fillRect(0, 0, w, h);
    lens.init();
    const breath = { value: state.breath ?? 0.5, phase: 'IN', inhale: 4, hold: 0, exhale: 6, cyclePhase: 0.2 };
    let t = 10;
    for (let f = 0; f < frames; f++) {
      t += 1 / 60;
      lens.render(ctx, w, h, { t, dt: 1 / 60, amp: state.amp, breath, voices: state.voices, engaged: true, pokes: state.pokes || [] });
    }
    const data = ctx.getImageData(0, 0, w, h).data;
    const [pr, pg, pb] = common.pigmentRgb(common.PIG[pigment]);
    const base = [20, 18, 24];
    const dir = [pr - base[0], pg - base[1], pb - base[2]];
    const dn = Math.hypot(...dir);
    let inPigment = 0;
    let lum = 0;
    for (let i = 0; i < data.length; i += 4) {
      const d = [data[i] - base[0], data[i + 1] - base[1], data[i + 2] - base[2]];
      lum += 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
      const n = Math.hypot(...d);
      if (n < 12) continue;
      const cos = (d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2]) / (n * dn);
      if (cos > 0.97) inPigment++;
    }
    const px = w * h;
    return { share: inPigment / px, meanLum: lum / px };
  }, { module, name, frames, w, h, state, pigment, fresh, setup });
}

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  ({ page } = await browser.open('/test/browser/'));
});
after(async () => { await browser.close(); });

const VOICES = [
  { on: true, freq: 136.1, wave: 'sine', level: 0.5 },
  { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
];
const LENSES = [
  ['/web/src/lenses/field.js', 'FIELD', 'amber'],
  ['/web/src/lenses/topology.js', 'TOPOLOGY', 'dust'],
  ['/web/src/lenses/orbital.js', 'ORBITAL', 'smoke'],
  ['/web/src/lenses/cymatics.js', 'CYMATICS', 'amber'],
  ['/web/src/lenses/neural.js', 'NEURAL', 'sage', 'neural'],
  ['/web/src/lenses/magnetic.js', 'MAGNETIC', 'smoke'],
  ['/web/src/lenses/breathlens.js', 'BREATH', 'dust'],
  ['/web/src/lenses/specimen.js', 'SPECIMEN', 'amber', 'specimen'],
  ['/web/src/lenses/console.js', 'CONSOLE', 'amber', 'console'],
  ['/web/src/lenses/cyclelens.js', 'CYCLE', 'amber', 'cycle'],
  ['/web/src/lenses/chainlens.js', 'CHAIN', 'amber', 'audio'],
  ['/web/src/lenses/spatial.js', 'SPATIAL', 'amber', 'audio'],
];

for (const [module, name, pigment, setup = null] of LENSES) {
  test(`${name} lights its pigment and silence is darker`, async () => {
    const loud = await drawLens(page, { module, name, pigment, setup, state: { amp: 0.8, voices: VOICES } });
    const quiet = await drawLens(page, { module, name, pigment, setup, state: { amp: 0, voices: [] } });
    assert.ok(loud.share > 0.005, `${name} lit share ${loud.share}`);
    assert.ok(quiet.meanLum < loud.meanLum, `${name} silence ${quiet.meanLum} vs ${loud.meanLum}`);
  });
}

test('ORBITAL draws 300 frames of a 55 Hz note under a 1000 Hz carrier', async () => {
  const voices = [{ on: true, freq: 1000, wave: 'sine', level: 0.5 }, { on: true, freq: 55, wave: 'sine', level: 0.5 }];
  const stats = await drawLens(page, { module: '/web/src/lenses/orbital.js', name: 'ORBITAL', pigment: 'smoke', frames: 300, state: { amp: 0.6, voices } });
  assert.ok(stats.share > 0.001, `still drawing: ${stats.share}`);
});

// TOPOLOGY hands its contours to a worker and shows what the worker drew: the same pixels as
// the strokes it would draw itself, and only for the frame they were drawn for.
test('TOPOLOGY shows the contours its worker drew, the same as its own strokes', async () => {
  const r = await page.evaluate(async () => {
    const { createTopologyLens } = await import('/web/src/lenses/topology.js');
    const state = (t) => ({ t, dt: 1 / 60, amp: 0.6, breath: { value: 0.5 }, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.3 }], engaged: true, pokes: [] });
    const surface = () => {
      const c = document.createElement('canvas');
      c.width = 720;
      c.height = 450;
      return c.getContext('2d');
    };
    const pixels = (ctx) => ctx.getImageData(0, 0, 720, 450).data;
    const off = createTopologyLens();
    off.init();
    const ctx = surface();
    off.render(ctx, 720, 450, state(12));
    const bound = performance.now() + 60000;
    while (off.offThread.received < 1 && performance.now() < bound) await new Promise((done) => setTimeout(done, 10));
    off.render(ctx, 720, 450, state(12));
    const fromWorker = pixels(ctx);
    const shownAtOnce = off.offThread.shown;
    // A frame far from the one drawn (the lens shown again later) strokes for itself.
    off.render(surface(), 720, 450, state(40));
    const own = createTopologyLens({ offThread: false });
    own.init();
    const ownCtx = surface();
    own.render(ownCtx, 720, 450, state(12));
    const mine = pixels(ownCtx);
    let differ = 0;
    let lit = 0;
    for (let i = 0; i < mine.length; i += 4) {
      if (mine[i] !== fromWorker[i] || mine[i + 1] !== fromWorker[i + 1] || mine[i + 2] !== fromWorker[i + 2]) differ++;
      if (mine[i] > 40) lit++;
    }
    return { counts: off.offThread, shownAtOnce, differ, lit };
  });
  assert.equal(r.counts.received >= 1, true, 'the worker drew a frame');
  assert.equal(r.shownAtOnce, 1, 'the frame drawn was shown');
  assert.equal(r.counts.shown, 1, 'a frame far off was not shown from the worker');
  assert.ok(r.lit > 1000, `contours drawn: ${r.lit}`);
  assert.equal(r.differ, 0, `${r.differ} pixels differ from the lens's own strokes`);
});

test('CYMATICS at rest says the plate waits; a poke ripples TOPOLOGY', async () => {
  const result = await page.evaluate(async () => {
    const { createCymaticsLens } = await import('/web/src/lenses/cymatics.js');
    const lens = createCymaticsLens();
    const texts = [];
    const c = document.createElement('canvas');
    c.width = 800;
    c.height = 300;
    const ctx = c.getContext('2d');
    const fillText = ctx.fillText.bind(ctx);
    ctx.fillText = (t, x, y) => { texts.push(t); fillText(t, x, y); };
    lens.init();
    lens.render(ctx, 800, 300, { t: 1, dt: 0.016, amp: 0, breath: { value: 0 }, voices: [], engaged: false, pokes: [] });
    const { TOPOLOGY } = await import('/web/src/lenses/topology.js');
    TOPOLOGY.init();
    const c2 = document.createElement('canvas');
    c2.width = 400;
    c2.height = 300;
    const state = (pokes) => ({ t: 3, dt: 0.016, amp: 0, breath: { value: 0 }, voices: [], engaged: false, pokes });
    TOPOLOGY.render(c2.getContext('2d'), 400, 300, state([]));
    const calm = Float32Array.from(TOPOLOGY.grid);
    TOPOLOGY.render(c2.getContext('2d'), 400, 300, state([{ x: 200, y: 150, age: 0.1 }]));
    let moved = 0;
    for (let i = 0; i < calm.length; i++) moved = Math.max(moved, Math.abs(calm[i] - TOPOLOGY.grid[i]));
    return { texts, moved };
  });
  assert.deepEqual(result.texts, ['the plate waits — engage the field']);
  assert.ok(result.moved > 0.1, `poke ripple ${result.moved}`);
});

// The texts go on the composite, never into the slowly dissolving layer, so each frame shows
// its own numbers and no trail of the last ones.
test('ORBITAL and NEURAL write each frame\'s texts over the composite and none into their layers', async () => {
  const r = await page.evaluate(async () => {
    const { createOrbitalLens } = await import('/web/src/lenses/orbital.js');
    const { createNeuralLens } = await import('/web/src/lenses/neural.js');
    const canvas = () => {
      const c = document.createElement('canvas');
      c.width = 600;
      c.height = 400;
      const ctx = c.getContext('2d');
      ctx.seen = [];
      const fillText = ctx.fillText.bind(ctx);
      ctx.fillText = (t, x, y) => { ctx.seen.push(t); fillText(t, x, y); };
      return ctx;
    };
    const layer = canvas();
    const over = canvas();
    const frame = (lens, voices, pokes = []) => {
      over.seen.length = 0;
      lens.render(layer, 600, 400, { t: 1, dt: 0.016, amp: 0.5, breath: { value: 0.3 }, voices, engaged: true, pokes });
      lens.drawLabels(over, 600, 400);
      return over.seen.slice();
    };
    const fifth = [{ on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.2 }];
    const orbital = createOrbitalLens();
    orbital.init();
    const both = frame(orbital, fifth);
    const carrier = frame(orbital, fifth.slice(0, 1));
    const neural = createNeuralLens({ now: () => 417 });
    neural.init();
    const calm = frame(neural, []);
    const poked = frame(neural, [], [{ x: 10, y: 10, age: 0 }, { x: 20, y: 20, age: 0 }]);
    return { both, carrier, calm, poked, arbor: neural.arbor.length, layer: layer.seen };
  });
  assert.deepEqual(r.both, ['136.10 Hz', '204.15 Hz', '3:2']);
  assert.deepEqual(r.carrier, ['136.10 Hz']);
  assert.deepEqual(r.calm, [`ARBOR ${r.arbor} · PULSES 0`]);
  assert.deepEqual(r.poked, [`ARBOR ${r.arbor} · PULSES 2`]);
  assert.deepEqual(r.layer, []);
});

// The page's ground is the void to the bit; a layer that fades must come back to exactly it.
test('a dissolve fades a trail and ends exactly on the void, at every alpha a lens uses', async () => {
  const rows = await page.evaluate(async () => {
    const { dissolve, PIG } = await import('/web/src/lenses/common.js');
    return [0.045, 0.10, 0.13, 0.22, 0.35].map((a) => {
      const c = document.createElement('canvas');
      c.width = 256;
      c.height = 2;
      const ctx = c.getContext('2d');
      ctx.fillStyle = PIG.void;
      ctx.fillRect(0, 0, 256, 2);
      // Ivory at every strength, and an untouched ground at x = 0.
      for (let x = 1; x < 256; x++) {
        ctx.fillStyle = `rgba(230,225,211,${x / 255})`;
        ctx.fillRect(x, 0, 1, 2);
      }
      const px = () => ctx.getImageData(0, 0, 256, 1).data;
      dissolve(ctx, 256, 2, a);
      const first = px();
      for (let f = 1; f < 600; f++) dissolve(ctx, 256, 2, a);
      const last = px();
      let off = 0;
      for (let i = 0; i < last.length; i += 4) off = Math.max(off, Math.abs(last[i] - 20), Math.abs(last[i + 1] - 18), Math.abs(last[i + 2] - 24));
      return { a, brightAfterOne: first[255 * 4], groundAfterOne: [...first.slice(0, 3)], off };
    });
  });
  for (const r of rows) {
    assert.equal(r.off, 0, `alpha ${r.a}: a channel ${r.off} levels off the void after 600 frames`);
    assert.deepEqual(r.groundAfterOne, [20, 18, 24], `alpha ${r.a}: the ground moved`);
    // A fade, not a clear: one step takes about a of the way.
    const want = 230 - (230 - 20) * r.a;
    assert.ok(Math.abs(r.brightAfterOne - want) <= 3, `alpha ${r.a}: ${r.brightAfterOne} after one step, want about ${want}`);
  }
});

test('NEURAL, CYMATICS, CHAIN and SPATIAL leave their untouched ground exactly on the void', async () => {
  for (const [module, name, setup] of [
    ['/web/src/lenses/neural.js', 'NEURAL', 'neural'], ['/web/src/lenses/cymatics.js', 'CYMATICS'],
    ['/web/src/lenses/chainlens.js', 'CHAIN', 'audio'], ['/web/src/lenses/spatial.js', 'SPATIAL', 'audio'],
  ]) {
    const corner = await page.evaluate(async ({ module, name, setup }) => {
      const mod = await import(module);
      const lens = mod[`create${name[0]}${name.slice(1).toLowerCase()}Lens`]({ now: () => 417 });
      if (setup === 'audio') {
        const { AudioEngine } = await import('/web/src/audio/audio.js');
        lens.bind(new AudioEngine(), () => {});
      }
      const c = document.createElement('canvas');
      c.width = 720;
      c.height = 450;
      const ctx = c.getContext('2d');
      ctx.fillStyle = '#141218';
      ctx.fillRect(0, 0, 720, 450);
      lens.init();
      for (let f = 0; f < 240; f++) lens.render(ctx, 720, 450, { t: 10 + f / 60, dt: 1 / 60, amp: 0.4, breath: { value: 0.5 }, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.5 }], engaged: true, pokes: [] });
      return [...ctx.getImageData(2, 2, 1, 1).data.slice(0, 3)];
    }, { module, name, setup });
    assert.deepEqual(corner, [20, 18, 24], `${name}'s ground`);
  }
});

// CYMATICS fades its plate and notes alone once the rest of its surface is the void: what lay
// there before it (another lens, a surface shown again after a pause) must still fade out.
test('CYMATICS fades what lay on its surface before it, after a pause too, to exactly the void', async () => {
  const r = await page.evaluate(async () => {
    const { createCymaticsLens } = await import('/web/src/lenses/cymatics.js');
    const lens = createCymaticsLens();
    lens.init();
    const c = document.createElement('canvas');
    c.width = 720;
    c.height = 450;
    const ctx = c.getContext('2d');
    const state = (t) => ({ t, dt: 1 / 60, amp: 0.5, breath: { value: 0.5 }, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.5 }], engaged: true, pokes: [] });
    const corner = () => [...ctx.getImageData(4, 4, 1, 1).data.slice(0, 3)];
    ctx.fillStyle = '#e6e1d3';
    ctx.fillRect(0, 0, 720, 450);
    for (let f = 0; f < 120; f++) lens.render(ctx, 720, 450, state(10 + f / 60));
    const first = corner();
    // Another drawing lands outside the plate while the lens is not drawn; the lens comes back later.
    ctx.fillRect(0, 0, 40, 40);
    for (let f = 0; f < 120; f++) lens.render(ctx, 720, 450, state(30 + f / 60));
    return { first, again: corner() };
  });
  assert.deepEqual(r.first, [20, 18, 24]);
  assert.deepEqual(r.again, [20, 18, 24]);
});

test('SPECIMEN builds its bloom again and again without Chromium asking for a read-back context', async () => {
  const warnings = [];
  const MARK = 'bloom: all built';
  let marked;
  const seen = new Promise((resolve) => { marked = resolve; });
  const listen = (m) => {
    if (/willReadFrequently|readback/i.test(m.text())) warnings.push(m.text());
    if (m.text() === MARK) marked();
  };
  page.on('console', listen);
  const built = await page.evaluate(async () => {
    const { buildBloom } = await import('/web/src/lenses/specimen-bloom.js');
    const source = document.createElement('canvas');
    source.width = 240;
    source.height = 160;
    const sctx = source.getContext('2d');
    const bloom = document.createElement('canvas');
    for (let i = 0; i < 8; i++) {
      sctx.fillStyle = `rgb(${30 * i}, 120, 90)`;
      sctx.fillRect(20 + i * 10, 20, 80, 80);
      buildBloom(bloom, source);
    }
    return bloom.width;
  });
  // Console messages arrive in order: once the page's own mark has come, any warning has too.
  await page.evaluate((mark) => console.log(mark), MARK);
  await seen;
  page.off('console', listen);
  assert.ok(built > 0);
  assert.deepEqual(warnings, []);
});

test('SPECIMEN drawn by its worker shows the pixels its own thread draws, squashed, tinted iron and rippled', async () => {
  const r = await page.evaluate(async () => {
    const { createSpecimenLens } = await import('/web/src/lenses/specimen.js');
    const { PIG } = await import('/web/src/lenses/common.js');
    const sleep = (ms) => new Promise((res) => setTimeout(res, ms));
    const W = 900;
    const H = 560;
    const surface = () => {
      const c = Object.assign(document.createElement('canvas'), { width: W, height: H });
      const ctx = c.getContext('2d');
      ctx.fillStyle = PIG.void;
      ctx.fillRect(0, 0, W, H);
      return ctx;
    };
    const voices = [{ on: true, freq: 220, level: 0.8 }, { on: true, freq: 330, level: 0.5 }];
    const state = (f, dt) => ({ t: 10 + f / 60, dt, amp: Math.min(0.95, f * 0.05), breath: { value: 0.4 }, voices, pokes: [{ x: 450, y: 280, age: 0.2 }] });
    const own = createSpecimenLens({ base: '/web/assets/', offThread: false });
    const off = createSpecimenLens({ base: '/web/assets/' });
    for (const lens of [own, off]) {
      lens.render(surface(), W, H, state(0, 0));
      while (lens.decodedBytes < 60 * 600 * 600 * 4) await sleep(20);
    }
    const a = surface();
    const b = surface();
    // The same frames for both (a rise of amplitude squashes the form), then the last held.
    for (let f = 0; f < 20; f++) {
      own.render(a, W, H, state(f, 1 / 60));
      off.render(b, W, H, state(f, 1 / 60));
    }
    own.render(a, W, H, state(20, 0));
    // The worker answers one job at a time: the third answer after the hold is for a held frame.
    const held = off.offThread.received;
    while (off.offThread.received < held + 3) {
      off.render(b, W, H, state(20, 0));
      await sleep(15);
    }
    const shownBefore = off.offThread.shown;
    off.render(b, W, H, state(20, 0));
    const pa = a.getImageData(0, 0, W, H).data;
    const pb = b.getImageData(0, 0, W, H).data;
    let max = 0;
    let over = 0;
    let lit = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let d = 0;
      for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(pa[i + c] - pb[i + c]));
      max = Math.max(max, d);
      if (d > 3) over++;
      if (pa[i] + pa[i + 1] + pa[i + 2] > 3 * 40) lit++;
    }
    return { max, over, lit, shown: off.offThread.shown - shownBefore, spring: own.spring.value, tint: own.tintKey === off.tintKey && own.tintKey.endsWith(':iron') };
  });
  assert.equal(r.shown, 1, 'the held frame came from the worker');
  assert.ok(r.tint, 'both tinted iron');
  assert.ok(Math.abs(r.spring - 1) > 0.01, 'the form is squashed');
  assert.ok(r.lit > 10000, `the form is drawn (${r.lit} lit pixels)`);
  // Drawn on a clear box and laid on the void, the halo's and bands' blends round apart by a step or two.
  assert.ok(r.max <= 4, `largest difference ${r.max}, ${r.over} over 3`);
  assert.ok(r.over === 0, `${r.over} pixels differ by more than 3`);
});

test('CYMATICS grains stepped by its worker land where its own thread draws them; a worker that cannot start leaves the page drawing', async () => {
  const r = await page.evaluate(async () => {
    const { createCymaticsLens } = await import('/web/src/lenses/cymatics.js');
    const { PIG } = await import('/web/src/lenses/common.js');
    const sleep = (ms) => new Promise((res) => setTimeout(res, ms));
    const W = 720;
    const H = 450;
    const surface = () => {
      const c = Object.assign(document.createElement('canvas'), { width: W, height: H });
      const ctx = c.getContext('2d');
      ctx.fillStyle = PIG.void;
      ctx.fillRect(0, 0, W, H);
      return ctx;
    };
    // No voice: the grains only jitter (a pixel or so in a second), so the plates hold the same
    // grains; a twin on the page's thread shows how far jitter alone takes them apart.
    const state = (f) => ({ t: 10 + f / 60, dt: 1 / 60, amp: 0, breath: { value: 0.4 }, voices: [], pokes: [] });
    const own = createCymaticsLens({ offThread: false });
    const twin = createCymaticsLens({ offThread: false });
    const off = createCymaticsLens();
    const broken = createCymaticsLens({ makeWorker: () => new Worker('/web/src/lenses/no-such-worker.js', { type: 'module' }) });
    const a = surface();
    const b = surface();
    const c = surface();
    const d = surface();
    for (const lens of [own, twin, off, broken]) lens.init();
    let f = 0;
    const held = off.offThread.received;
    while (f < 60 || off.offThread.received < held + 3 || !broken.offThread.posted || off.offThread.shown < 2) {
      own.render(a, W, H, state(f));
      twin.render(d, W, H, state(f));
      off.render(b, W, H, state(f));
      broken.render(c, W, H, state(f));
      f++;
      await sleep(15);
    }
    // The broken worker's error has come by now or comes in a moment; the page goes on drawing.
    for (let i = 0; i < 40; i++) {
      broken.render(c, W, H, state(f + i));
      await sleep(10);
    }
    const lit = (ctx) => {
      const d = ctx.getImageData(0, 0, W, H).data;
      const on = new Uint8Array(W * H);
      for (let i = 0; i < on.length; i++) on[i] = d[4 * i] > 60 ? 1 : 0;
      return on;
    };
    const la = lit(a);
    const lb = lit(b);
    const lc = lit(c);
    const ld = lit(d);
    // Lit pixels counted in 6 px blocks: a grain's jitter stays inside its block.
    const blocks = (on) => {
      const n = new Int32Array(Math.ceil(W / 6) * Math.ceil(H / 6));
      for (let i = 0; i < on.length; i++) n[Math.floor(Math.floor(i / W) / 6) * Math.ceil(W / 6) + Math.floor((i % W) / 6)] += on[i];
      return n;
    };
    const [ba, bb, bc, bd] = [la, lb, lc, ld].map(blocks);
    let na = 0;
    let nb = 0;
    let nc = 0;
    let differ = 0;
    let jitter = 0;
    let shifted = 0;
    for (let i = 0; i < ba.length; i++) {
      jitter += Math.abs(ba[i] - bd[i]);
      shifted += Math.abs(ba[i] - (ba[i + 1] || 0));
      na += ba[i];
      nb += bb[i];
      nc += bc[i];
      differ += Math.abs(ba[i] - bb[i]);
    }
    return { frames: f, na, nb, nc, differ, jitter, shifted, shown: off.offThread.shown, brokenShown: broken.offThread.shown };
  });
  assert.ok(r.shown >= 2, 'the worker drew the plate');
  assert.equal(r.brokenShown, 0);
  assert.ok(r.na > 4000, `the page's own plate holds its grains (${r.na} lit pixels)`);
  assert.ok(Math.abs(r.nb - r.na) < 0.05 * r.na, `the worker's plate as many (${r.nb} of ${r.na})`);
  assert.ok(Math.abs(r.nc - r.na) < 0.05 * r.na, `the page without its worker as many (${r.nc} of ${r.na})`);
  // Lit pixels more or fewer, block by block: no more than the twin's jitter, well under the same
  // plate one block to the side.
  assert.ok(r.differ < 1.5 * r.jitter && r.differ < 0.6 * r.shifted, `worker ${r.differ}, twin ${r.jitter}, shifted ${r.shifted}`);
});
