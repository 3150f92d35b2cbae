// A take opened before its tap's worklet is ready, in a real-time context on a page kept busy in
// spells: the module arrives late, and the take still holds every frame once, in order. The
// tapped signal is a sample counter, so each caught frame says which audio frame it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharePage } from '../support/browser.js';

let page;
sharePage('/test/browser/seal-page.html', (p) => { page = p; });

for (const delay of [0, 1.5]) {
  test(`a take opened while the tap module loads (arriving ${delay} s of audio time late) on a busy page holds every frame once`, async () => {
    const r = await page.evaluate(async (moduleDelay) => {
      const T = await import('/web/src/audio/loop/taps.js');
      const W = await import('/web/src/audio/worklet-modules.js');
      const ctx = new AudioContext();
      await ctx.resume();
      const rate = ctx.sampleRate;
      const waitFor = (holds) => new Promise((resolve) => {
        const look = () => (holds() ? resolve() : setTimeout(look, 10));
        look();
      });
      // The page busy for `ms`, or until the audio clock has run `audio` seconds, whichever is later.
      const busy = (ms, audio) => {
        const began = performance.now();
        const t0 = ctx.currentTime;
        while (performance.now() - began < 20000 && (performance.now() - began < ms || ctx.currentTime - t0 < audio)) { /* busy */ }
      };
      try {
        const counter = ctx.createBuffer(1, 1 << 21, rate);
        const c = counter.getChannelData(0);
        for (let i = 0; i < c.length; i++) c[i] = i;
        const clock = ctx.createBufferSource();
        clock.buffer = counter;
        const stereo = ctx.createGain();
        stereo.channelCount = 2;
        stereo.channelCountMode = 'explicit';
        clock.connect(stereo);
        const hush = ctx.createGain();
        hush.gain.value = 0;
        stereo.connect(hush);
        hush.connect(ctx.destination);
        const startFrame = Math.ceil((ctx.currentTime + 0.05) * rate);
        clock.start(startFrame / rate);
        await waitFor(() => ctx.currentTime * rate > startFrame + 256);
        // The module is asked for now and joins once the audio clock has run `moduleDelay` on.
        const asked = ctx.currentTime;
        const loading = T.loadTapWorklet(ctx, {
          loadWorklet: async (cx, url) => {
            await waitFor(() => cx.currentTime - asked >= moduleDelay);
            return W.addWorkletModule(cx, url);
          },
        });
        const tap = T.openTap(ctx, stereo, () => {});
        const kindAtOpen = tap.kind;
        // Busy spells of 300 ms, each longer than a script processor's block, for 5 s of audio.
        while (ctx.currentTime - tap.start < 5) {
          busy(300, 0.1);
          await new Promise((res) => setTimeout(res, 15));
        }
        await loading;
        const t1 = ctx.currentTime;
        await waitFor(() => tap.frames >= (t1 - tap.start) * rate);
        T.closeTap(tap);
        const buf = T.joinBlocks(ctx, tap);
        const L = buf.getChannelData(0);
        let jumps = 0;
        let lost = 0;
        let repeated = 0;
        for (let i = 1; i < L.length; i++) {
          const step = Math.round(L[i] - L[i - 1]);
          if (step !== 1) {
            jumps++;
            if (step > 1) lost += step - 1; else repeated += 1 - step;
          }
        }
        return { kindAtOpen, kind: tap.kind, frames: L.length, seconds: L.length / rate, jumps, lost, repeated, offset: L[0] - (Math.round(tap.start * rate) - startFrame) };
      } finally {
        await ctx.close();
      }
    }, delay);
    console.log(`module ${delay} s late: ${JSON.stringify(r)}`);
    assert.equal(r.kindAtOpen, 'script');
    assert.ok(r.seconds > 4.5, `the take runs the whole time: ${r.seconds} s`);
    assert.deepEqual([r.jumps, r.lost, r.repeated], [0, 0, 0], 'every frame once, in order');
    assert.ok(Math.abs(r.offset) <= 1024, `the take begins where the tap opened: ${r.offset} frames off`);
    assert.equal(r.kind, 'worklet');
  });
}
