// The printed bytes stay fixed: three built-in fields (their mixes) and one STEMS archive
// hash to stored SHA-256 values, the same at render concurrency 1 and 4 and with the render
// unbroken; the chamber's FFT pass stays below -90 dBFS of the convolver node it replaces, and
// that node, rendered in the four segments it used to be split into, still prints the bytes
// printed before the FFT pass;
// the live chamber split in two (the platform's convolver for the head of the room, the
// partitioned FFT worklet for the rest) sounds as the one convolver node of the whole room.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharePage } from '../support/browser.js';

const PRINTED = {
  'noct-2': '06e7cac6582f0d206f0cb36a83498413ac3ed45f9b55042db030472b2b8372ef',
  theta: 'c7d0792c101c54f4ec86171fddde8820d7cd28bd4a0deb045e79015431f56116',
  flow: 'e7ccbc8562bdbad96ced3c5596f494d65b2fb8daccab9724d42030821f729ef7',
  archive: 'd248c0995df525ce5b98671adcc702072874e0f8d54ace943f43857fbeef93ad',
};

// The mixes as the convolver node printed them (four segments), before the FFT pass.
const PRINTED_BY_THE_NODE = {
  'noct-2': '9c03256ea85153ab9d3150d97548aaa06c94647e02f07fe9689f4606b6ab5769',
  theta: '1015e8ca8acbbaced6dbb92b394541155fee8226eacc55b898bd790d0fab0fa5',
  flow: '9e5e1a3c24d3b635840ba8cbb3cb204518ad79a74bba4265abb753a3dc157f35',
};

let page;
sharePage('/test/browser/seal-page.html', (p) => { page = p; });

// One at a time with the figure's notes all made before the render is how WebKitGTK prints.
for (const [concurrency, windowed] of [[1, undefined], [4, undefined], [1, false]]) {
  const how = windowed === false ? ', the render unbroken,' : '';
  test(`at render concurrency ${concurrency}${how} the mixes and the archive print their stored bytes`, async () => {
    const hashes = await page.evaluate(async ([n, w]) => {
      const { setRenderConcurrency } = await import('/web/src/render/render-queue.js');
      const { referenceHashes } = await import('/test/support/render-identity.js');
      setRenderConcurrency(n);
      try {
        return await referenceHashes(w === undefined ? {} : { windowed: w });
      } finally {
        setRenderConcurrency(null);
      }
    }, [concurrency, windowed]);
    assert.deepEqual(hashes, PRINTED);
  });
}

test('the FFT chamber against the convolver node in one graph: below -90 dBFS; the node in four segments prints the old bytes', async () => {
  const r = await page.evaluate(async () => {
    const { REFERENCE_FIELDS, sha256 } = await import('/test/support/render-identity.js');
    const { renderMix } = await import('/web/src/render/renderer.js');
    const { encodeWav } = await import('/web/src/util/wav.js');
    const out = {};
    for (const [name, recipe] of Object.entries(REFERENCE_FIELDS)) {
      const fft = await renderMix(recipe);
      const node = await renderMix(recipe, { chamber: { method: 'graph' } });
      const old = await renderMix(recipe, { chamber: { method: 'graph', segments: 4 } });
      let diff = 0;
      for (let c = 0; c < 2; c++) {
        const a = fft.getChannelData(c);
        const b = node.getChannelData(c);
        for (let i = 0; i < a.length; i++) diff = Math.max(diff, Math.abs(a[i] - b[i]));
      }
      out[name] = { db: 20 * Math.log10(diff), old: await sha256(encodeWav(old)) };
    }
    return out;
  });
  for (const [name, { db, old }] of Object.entries(r)) {
    assert.ok(db < -90, `${name}: ${db.toFixed(1)} dBFS`);
    assert.equal(old, PRINTED_BY_THE_NODE[name], name);
  }
});

test('the chamber convolves in a worker, with the samples the page would compute', async () => {
  const r = await page.evaluate(async () => (await import('/test/support/worker-convolve.js')).workerConvolveCheck());
  assert.deepEqual(r, { offPage: 1, differ: 0, frames: 50000 });
});

test('the room played on the audio thread against the whole convolver, handed over late or there from the start: below -90 dBFS, and a mono room stays whole', async () => {
  const r = await page.evaluate(async () => {
    const { LiveChamber } = await import('/web/src/audio/chamber/live-chamber.js');
    const { buildImpulse, CONVOLVER_NORMALIZE } = await import('/web/src/audio/chamber/chamber.js');
    const rate = 48000;
    const seconds = 8;
    const render = async (build, lead = 0) => {
      const ctx = new OfflineAudioContext(2, seconds * rate, rate);
      const noise = ctx.createBuffer(2, 3 * rate, rate);
      let s = 9;
      for (let c = 0; c < 2; c++) {
        const d = noise.getChannelData(c);
        for (let i = 0; i < d.length; i++) { s = (s * 1103515245 + 12345) % 2147483648; d[i] = 0.5 * (s / 1073741824 - 1); }
      }
      const src = ctx.createBufferSource();
      src.buffer = noise;
      const input = ctx.createGain();
      src.connect(input);
      const state = await build(ctx, input);
      src.start(lead);
      const out = await ctx.startRendering();
      return { out, state };
    };
    const reference = (lead) => render((ctx, input) => {
      const c = ctx.createConvolver();
      c.normalize = CONVOLVER_NORMALIZE;
      c.buffer = buildImpulse(ctx);
      input.connect(c);
      c.connect(ctx.destination);
    }, lead);
    const LEAD = 0.5;
    const whole = await reference(0);
    const wholeLate = await reference(LEAD);
    const differ = (b, ref = whole) => {
      let peak = 0;
      let diff = 0;
      for (let c = 0; c < 2; c++) {
        const x = ref.out.getChannelData(c);
        const y = b.getChannelData(c);
        for (let i = 0; i < x.length; i++) { peak = Math.max(peak, Math.abs(x[i])); diff = Math.max(diff, Math.abs(x[i] - y[i])); }
      }
      return { peak, db: 20 * Math.log10(diff || 1e-12) };
    };
    // The worklet arrives only 0.2 s into the sound: the platform's convolver plays until the
    // hand-over and rings out what it heard before it.
    const late = await render(async (ctx, input) => {
      let arrive;
      const arrived = new Promise((r) => { arrive = r; });
      const chamber = new LiveChamber(ctx, input, ctx.destination, buildImpulse(ctx), {
        split: true, loadWorklet: (c, url) => c.audioWorklet.addModule(url).then(() => arrived),
      });
      const before = chamber.split;
      ctx.suspend(0.2).then(async () => {
        arrive();
        await chamber.ready();
        await ctx.resume();
      });
      return { before, chamber };
    });
    // With the worklet in, a new room plays there alone, its parts sent through the port; the
    // sound starts after the room opens.
    const direct = await render(async (ctx, input) => {
      const chamber = new LiveChamber(ctx, input, ctx.destination, buildImpulse(ctx), { split: true });
      await chamber.ready();
      const node = chamber.install(buildImpulse(ctx));
      ctx.suspend(0.3).then(async () => {
        await chamber.ready();
        await ctx.resume();
      });
      return { split: chamber.split, worklet: node instanceof AudioWorkletNode, frames: chamber.convolver.buffer.length };
    }, LEAD);
    const ctx = new OfflineAudioContext(2, rate, rate);
    const mono = new LiveChamber(ctx, ctx.createGain(), ctx.destination, ctx.createBuffer(1, 50000, rate), { split: true });
    return {
      late: { before: late.state.before, after: late.state.chamber.split, ...differ(late.out) },
      direct: { ...direct.state, ...differ(direct.out, wholeLate) },
      frames: whole.out.length && buildImpulse(ctx).length,
      mono: [mono.split, mono.convolver.buffer.length],
    };
  });
  assert.deepEqual([r.late.before, r.late.after], [false, true]);
  assert.deepEqual([r.direct.split, r.direct.worklet, r.direct.frames], [true, true, r.frames]);
  for (const [name, { peak, db }] of Object.entries({ late: r.late, direct: r.direct })) {
    assert.ok(peak > 0.05, `${name}: the room sounds (peak ${peak})`);
    assert.ok(db < -90, `${name}: largest difference ${db.toFixed(1)} dBFS`);
  }
  assert.deepEqual(r.mono, [false, 50000]);
});
