// The block tap in a real-time context while the page's thread is starved: the take holds every
// frame from the tap's start, in order, with no gap. The left channel is a sample counter (a
// buffer of the integers 0, 1, 2 … played at the context's rate), so each caught frame says
// which audio frame it is; the right channel is a steady sine whose recurrence breaks at any gap.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

const BUSY_MS = 450;
let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  ({ page } = await browser.open('/test/browser/seal-page.html'));
});
after(() => browser.close());

// Opened once the module is in, or while it still loads (then a delay line bridges the wait).
for (const opened of ['loaded', 'loading']) {
  test(`a tap opened with the worklet ${opened} keeps every frame on a starved page: counted, continuous, aligned to audio time`, async () => {
    await page.evaluate(async () => {
      const T = await import('/web/src/engine/audio/taps.js');
      const ctx = new AudioContext({ sampleRate: 48000 });
      await ctx.resume();
      const counter = ctx.createBuffer(1, 1 << 21, ctx.sampleRate);
      const c = counter.getChannelData(0);
      for (let i = 0; i < c.length; i++) c[i] = i;
      const clock = ctx.createBufferSource();
      clock.buffer = counter;
      const tone = ctx.createOscillator();
      tone.frequency.value = 997;
      const level = ctx.createGain();
      level.gain.value = 0.5;
      tone.connect(level);
      const merge = ctx.createChannelMerger(2);
      clock.connect(merge, 0, 0);
      level.connect(merge, 0, 1);
      // Pulled from the start, so the counter runs on audio time whether or not a tap listens.
      const hush = ctx.createGain();
      hush.gain.value = 0;
      merge.connect(hush);
      hush.connect(ctx.destination);
      const startFrame = Math.ceil((ctx.currentTime + 0.05) * ctx.sampleRate);
      clock.start(startFrame / ctx.sampleRate);
      tone.start();
      window.rig = { T, ctx, startFrame, merge, tap: null };
    });
    // Open the tap once the counter runs, so its first frame is already counted.
    await page.waitForFunction(() => window.rig.ctx.currentTime * 48000 > window.rig.startFrame + 256);
    const kind = await page.evaluate(async (when) => {
      const r = window.rig;
      const loading = r.T.loadTapWorklet(r.ctx);
      if (when === 'loaded') await loading;
      r.tap = r.T.openTap(r.ctx, r.merge, () => {});
      return r.tap.kind;
    }, opened);
    assert.equal(kind, opened === 'loaded' ? 'worklet' : 'script');
    await page.waitForFunction(() => window.rig.tap.kind === 'worklet' && window.rig.tap.frames >= 4 * 4096);
    // The page's thread does nothing else for a while: a script processor drops these blocks.
    const spell = await page.evaluate((ms) => {
      const r = window.rig;
      const t0 = r.ctx.currentTime;
      const end = performance.now() + ms;
      while (performance.now() < end) { /* starve the page */ }
      return { t0, t1: r.ctx.currentTime };
    }, BUSY_MS);
    assert.ok(spell.t1 - spell.t0 > 0.2, `the audio clock ran on through the busy spell: ${spell.t1 - spell.t0} s`);
    // Every frame up to the end of the busy spell arrives.
    await page.waitForFunction((t1) => {
      const tap = window.rig.tap;
      return tap.frames >= (t1 - tap.start) * tap.sampleRate;
    }, spell.t1);
    const r = await page.evaluate(() => {
      const { T, ctx, tap, startFrame } = window.rig;
      const nowFrames = Math.round((ctx.currentTime - tap.start) * tap.sampleRate);
      T.closeTap(tap);
      const buf = T.joinBlocks(ctx, tap);
      const L = buf.getChannelData(0);
      const R = buf.getChannelData(1);
      let jumps = 0;
      let firstJump = -1;
      for (let i = 1; i < L.length; i++) {
        if (L[i] - L[i - 1] !== 1) { jumps++; if (firstJump < 0) firstJump = i; }
      }
      const k = 2 * Math.cos((2 * Math.PI * 997) / ctx.sampleRate);
      let residual = 0;
      for (let i = 1; i < R.length - 1; i++) residual = Math.max(residual, Math.abs(R[i + 1] + R[i - 1] - k * R[i]));
      let peak = 0;
      for (const v of R) peak = Math.max(peak, Math.abs(v));
      ctx.close();
      return {
        frames: tap.frames, length: buf.length, blocks: tap.blocks[0].length, nowFrames, jumps, firstJump, startFrame,
        first: L[0], start: Math.round(tap.start * tap.sampleRate), residual, peak,
      };
    });
    assert.equal(r.length, r.frames);
    assert.equal(r.frames, r.blocks * 4096, 'whole blocks');
    assert.equal(r.jumps, 0, `the counter steps by one frame throughout (first jump at frame ${r.firstJump} of ${r.frames})`);
    // Where the take begins is the context time the tap opened at, as closely as the page's
    // clock tells it (it moves a platform callback at a time).
    const offset = r.first - (r.start - r.startFrame);
    assert.ok(Math.abs(offset) <= 1024, `the take's first frame is ${offset} frames from where the tap opened`);
    assert.ok(r.frames <= r.nowFrames + 128, `no more frames than audio time: ${r.frames} of ${r.nowFrames}`);
    assert.ok(r.peak > 0.45 && r.residual < 0.01, `the tone runs on without a break: peak ${r.peak}, recurrence residual ${r.residual}`);
  });
}

test('the engine loads the tap worklet when it builds its graph, and its tape hears through it', async () => {
  const r = await page.evaluate(async () => {
    const { AudioEngine } = await import('/web/src/engine/audio.js');
    const T = await import('/web/src/engine/audio/taps.js');
    const { tapeFrames } = await import('/web/src/engine/audio/tape.js');
    const warnings = [];
    const engine = new AudioEngine({ warn: (m) => warnings.push(m) });
    const waitFor = (holds) => new Promise((resolve) => {
      const look = () => (holds() ? resolve() : setTimeout(look, 10));
      look();
    });
    engine.engage(0.05);
    const early = engine.startTape() && engine._tape.tap.kind;
    await waitFor(() => tapeFrames(engine) > 0);
    const first = engine.stopTape();
    await waitFor(() => T.tapWorkletReady(engine.ctx));
    engine.startTape();
    const kind = engine._tape.tap.kind;
    await waitFor(() => tapeFrames(engine) >= 3 * 4096);
    const take = engine.stopTape();
    await engine.ctx.close();
    return { early, firstFrames: first.length, kind, frames: take.length, channels: take.numberOfChannels, warnings };
  });
  // Opened before the module is in, a tape uses the script processor, and works.
  assert.equal(r.early, 'script');
  assert.ok(r.firstFrames >= 4096);
  assert.equal(r.kind, 'worklet');
  assert.deepEqual([r.channels, r.frames % 4096 === 0, r.frames >= 3 * 4096], [2, true, true]);
  assert.deepEqual(r.warnings, []);
});
