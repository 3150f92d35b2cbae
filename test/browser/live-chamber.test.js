// The live chamber split in two (the platform's convolver for the head of the room, our
// partitioned FFT worklet for the rest) sounds as the one convolver node of the whole room:
// rendered offline side by side from the same noise, the difference stays below -90 dBFS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  ({ page } = await browser.open('/test/browser/seal-page.html'));
});
after(() => browser.close());

test('the split room against the whole convolver: below -90 dBFS, and a mono room stays whole', async () => {
  const r = await page.evaluate(async () => {
    const { LiveChamber, HEAD_FRAMES } = await import('/web/src/engine/audio/live-chamber.js');
    const { buildImpulse, CONVOLVER_NORMALIZE } = await import('/web/src/engine/chamber.js');
    const rate = 48000;
    const seconds = 8;
    const render = async (build) => {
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
      src.start();
      const out = await ctx.startRendering();
      return { out, state };
    };
    const whole = await render((ctx, input) => {
      const c = ctx.createConvolver();
      c.normalize = CONVOLVER_NORMALIZE;
      c.buffer = buildImpulse(ctx);
      input.connect(c);
      c.connect(ctx.destination);
    });
    const split = await render(async (ctx, input) => {
      const chamber = new LiveChamber(ctx, input, ctx.destination, buildImpulse(ctx), { split: true });
      await chamber.ready();
      return { split: chamber.split, head: chamber.convolver.buffer.length };
    });
    let peak = 0;
    let diff = 0;
    for (let c = 0; c < 2; c++) {
      const a = whole.out.getChannelData(c);
      const b = split.out.getChannelData(c);
      for (let i = 0; i < a.length; i++) { peak = Math.max(peak, Math.abs(a[i])); diff = Math.max(diff, Math.abs(a[i] - b[i])); }
    }
    // A mono impulse is played by one whole convolver, as before.
    const ctx = new OfflineAudioContext(2, rate, rate);
    const mono = new LiveChamber(ctx, ctx.createGain(), ctx.destination, ctx.createBuffer(1, 2 * HEAD_FRAMES, rate), { split: true });
    return { state: split.state, peak, db: 20 * Math.log10(diff || 1e-12), monoSplit: mono.split, monoLength: mono.convolver.buffer.length, headFrames: HEAD_FRAMES };
  });
  assert.equal(r.state.split, true);
  assert.equal(r.state.head, r.headFrames);
  assert.ok(r.peak > 0.05, `the room sounds (peak ${r.peak})`);
  assert.ok(r.db < -90, `largest difference ${r.db.toFixed(1)} dBFS`);
  assert.deepEqual([r.monoSplit, r.monoLength], [false, 2 * r.headFrames]);
});
