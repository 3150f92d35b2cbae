// Silent branches of the live graph in Chromium's real-time context: the suite pool leaves the
// pull once its zero has settled, and a suite start brings it back at once, audibly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => { rp = await openRenderPage(); });
after(async () => { await rp.close(); });

test('an engaged engine puts the resting suite to sleep after it settles and wakes it with the suite', async () => {
  const { page } = rp;
  const start = await page.evaluate(async () => {
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const { SETTLE_SECONDS } = await import('/web/src/audio/idle-branches.js');
    const engine = new AudioEngine({ warn: () => {} });
    window.engine = engine;
    engine.engage(0.05);
    await engine.ctx.resume();
    engine.setSuiteActive(false);
    engine.update();
    const suite = () => engine.idleBranches().find((b) => b.name === 'suite').asleep;
    window.suiteAsleep = suite;
    return { at: engine.ctx.currentTime, realtime: typeof engine.ctx.startRendering !== 'function', asleep: suite(), settle: SETTLE_SECONDS };
  });
  assert.equal(start.realtime, true);
  assert.equal(start.asleep, false, 'a zero placed just now has not settled');

  // The test plays the frame loop's part: one update per poll, until the state is reached.
  await page.waitForFunction(() => { window.engine.update(); return window.suiteAsleep(); }, null, { polling: 100 });
  const slept = await page.evaluate(() => window.engine.ctx.currentTime);
  assert.ok(slept - start.at >= start.settle, `asleep after ${slept - start.at} s`);

  // 440 Hz is in no bank voice: it can only come from the pool.
  const bin = (hz) => page.evaluate((f) => {
    const e = window.engine;
    const spec = e.getSpectrum();
    return spec[Math.round(f / (e.ctx.sampleRate / 2048))];
  }, hz);
  const quiet = await bin(440);
  const woke = await page.evaluate(() => {
    window.engine.setSuiteActive(true);
    window.engine.setSuiteChord([330, 440, 550], 0.3);
    return !window.suiteAsleep();
  });
  assert.equal(woke, true, 'awake as soon as the suite starts');
  await page.waitForFunction((q) => {
    const e = window.engine;
    e.update();
    const spec = e.getSpectrum();
    return spec[Math.round(440 / (e.ctx.sampleRate / 2048))] > q + 40;
  }, quiet, { polling: 100 });
  assert.equal(await page.evaluate(() => window.suiteAsleep()), false);
});
