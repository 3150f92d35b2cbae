// The looping bed, rendered offline in Chromium and measured on the output: a bed placed over a
// playing bed, and the bed's own seam on a sustained drone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => {
  rp = await openRenderPage();
  await rp.page.evaluate(() => {
    // A stereo recording of `seconds` of `fn(t)`.
    window.recording = (ctx, seconds, fn) => {
      const b = ctx.createBuffer(2, Math.round(seconds * ctx.sampleRate), ctx.sampleRate);
      for (let c = 0; c < 2; c++) {
        const d = b.getChannelData(c);
        for (let i = 0; i < d.length; i++) d[i] = fn(i / ctx.sampleRate);
      }
      return b;
    };
    // The instrument silent but for its bed.
    window.bedOnly = (e) => {
      e.setVoice(0, { on: false });
      e.setVoice(1, { on: false });
      e.setChamber(0);
      e.setEcho(0);
    };
    window.maxStep = (x, a, b) => {
      let m = 0;
      for (let i = Math.max(1, a); i < b; i++) m = Math.max(m, Math.abs(x[i] - x[i - 1]));
      return m;
    };
  });
});
after(async () => { await rp.close(); });

// Eight placements (LOOP AS LAYER, or a recording dropped as the bed) over a playing bed, at
// times that fall anywhere in a render quantum and anywhere in the playing bed's cycle: the
// largest sample step across each stays within the steady play's on either side.
test('a bed placed over a playing bed cross-fades into it without a click, at 44.1 and 48 kHz', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const out = {};
    for (const sampleRate of [44100, 48000]) {
      const when = [];
      const buf = await M.renderEngine(AudioEngine, { seconds: 5.6, sampleRate }, (e, at, ctx) => {
        window.bedOnly(e);
        e.engage(0.01);
        const tones = [[220, 0], [330, 1.1], [247, 2.3], [196, 0.4]];
        const beds = tones.map(([hz, ph], k) => window.recording(ctx, 0.83 + 0.11 * k, (t) => 0.6 * Math.sin(2 * Math.PI * hz * t + ph)));
        at(0.2, () => e.bedFromBuffer(beds[0], 'first'));
        for (let k = 0; k < 8; k++) {
          at(1.2 + 0.5137 * k, () => { when.push(ctx.currentTime); e.bedFromBuffer(beds[(k + 1) % 4], `bed ${k}`); });
        }
      });
      const x = buf.getChannelData(0);
      const f = (t) => Math.round(t * sampleRate);
      const step = (a, b) => window.maxStep(x, a, b);
      out[sampleRate] = when.map((t) => ({ at: t, change: step(f(t) - 2, f(t + 0.05)), steady: Math.max(step(f(t - 0.3), f(t) - 2), step(f(t + 0.05), f(t + 0.35))) }));
    }
    return out;
  });
  const clicks = [];
  for (const [rate, list] of Object.entries(r)) {
    assert.equal(list.length, 8, `${rate}: every placement was made`);
    for (const s of list) {
      assert.ok(s.steady > 0.005, `${rate}: steady play measured ${JSON.stringify(s)}`);
      if (s.change > 1.2 * s.steady) clicks.push(`${rate} at ${s.at.toFixed(4)} s: ${(s.change / s.steady).toFixed(2)}×`);
    }
  }
  console.log(`bed over bed, largest step / steady: ${Object.entries(r).map(([rate, l]) => `${rate}: ${l.map((s) => (s.change / s.steady).toFixed(2)).join(' ')}`).join('; ')}`);
  assert.deepEqual(clicks, []);
});

// A drone whose length is no whole number of its periods: over several seams its level, read
// in 1 ms windows, stays with the steady level, and no step at a seam outgrows the drone's.
test("the bed's seam holds a sustained drone's level and does not click", async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const out = {};
    for (const sampleRate of [44100, 48000]) {
      let drone = null;
      const buf = await M.renderEngine(AudioEngine, { seconds: 4.5, sampleRate }, (e, at, ctx) => {
        window.bedOnly(e);
        e.engage(0.01);
        drone = window.recording(ctx, 0.7513, (t) => 0.4 * Math.sin(2 * Math.PI * 110 * t) + 0.2 * Math.sin(2 * Math.PI * 220 * t + 0.7) + 0.1 * Math.sin(2 * Math.PI * 331 * t));
        e.bedFromBuffer(drone, 'drone');
      });
      const x = buf.getChannelData(0);
      const hop = Math.round(sampleRate / 1000);
      const from = Math.round(2 * sampleRate);
      const to = x.length - hop;
      // 1 ms windows, each measured over the 110 Hz period around it.
      const win = Math.round(sampleRate / 110);
      const levels = [];
      const steps = [];
      for (let i = from; i + win < to; i += hop) {
        levels.push(M.rms(x, i, i + win));
        steps.push(window.maxStep(x, i, i + hop + 1));
      }
      const sorted = [...levels].sort((a, b) => a - b);
      const median = sorted[Math.floor(sorted.length / 2)];
      // The drone's own largest step, at the level it sounds.
      const d = drone.getChannelData(0);
      const own = window.maxStep(d, 1, d.length) * (median / M.rms(d, 0, Math.round(sampleRate / 110) * 80));
      out[sampleRate] = { low: sorted[0] / median, high: sorted[sorted.length - 1] / median, step: Math.max(...steps) / own, median };
    }
    return out;
  });
  console.log(`bed seam: ${JSON.stringify(r)}`);
  for (const [rate, s] of Object.entries(r)) {
    assert.ok(s.median > 0.01, `${rate}: the drone sounds: ${JSON.stringify(s)}`);
    assert.ok(s.low > 0.9 && s.high < 1.1, `${rate}: the level across the seams stays within 10 %: ${JSON.stringify(s)}`);
    assert.ok(s.step < 1.2, `${rate}: the largest step at a seam ${s.step.toFixed(2)}× the drone's`);
  }
});

// A bed stopped and another placed before the first has gone: the first does not come back
// under the second's rising level, and it leaves without a click.
test('a bed placed while a stopped bed still fades leaves the stopped one gone', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const R = 48000;
    let engine = null;
    const buf = await M.renderEngine(AudioEngine, { seconds: 3, sampleRate: R }, (e, at, ctx) => {
      engine = e;
      window.bedOnly(e);
      e.engage(0.01);
      e.bedFromBuffer(window.recording(ctx, 0.9, (t) => 0.6 * Math.sin(2 * Math.PI * 440 * t)), 'first');
      at(1.0, () => e.stopBed());
      at(1.3, () => e.bedFromBuffer(window.recording(ctx, 0.8, (t) => 0.6 * Math.sin(2 * Math.PI * 275 * t)), 'second'));
    });
    const x = buf.getChannelData(0);
    const f = (t) => Math.round(t * R);
    return {
      first: M.goertzel(x, R, 440, f(2.0), f(2.9)),
      second: M.goertzel(x, R, 275, f(2.0), f(2.9)),
      players: engine._bedPlayers.length,
      step: window.maxStep(x, f(1.3) - 2, f(1.4)) / window.maxStep(x, f(2.0), f(2.9)),
    };
  });
  assert.ok(r.second > 0.05, `the second bed sounds: ${JSON.stringify(r)}`);
  assert.ok(r.first < 0.001, `the first bed is gone: ${JSON.stringify(r)}`);
  assert.equal(r.players, 1);
  assert.ok(r.step <= 1.2, `no click where the second comes in: ${r.step.toFixed(2)}×`);
});
