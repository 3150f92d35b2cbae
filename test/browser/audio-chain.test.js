// The live graph rendered offline in Chromium: transport, output ceiling, suite pool, echo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => { rp = await openRenderPage(); });
after(async () => { await rp.close(); });

test('standby falls to silence and engage brings the field back where it stands', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    // Without unison spread, whose slow beating would make short windows differ.
    const buf = await M.renderEngine(AudioEngine, { seconds: 11 }, (e, at) => {
      e.setDetune(0);
      e.engage();
      at(3, () => e.standby());
      at(7, () => e.engage());
    });
    const L = buf.getChannelData(0);
    const f = (t) => M.frameAt(buf.sampleRate, t);
    return { up: M.rms(L, f(1), f(3)), down: M.rms(L, f(6.6), f(7)), back: M.rms(L, f(9), f(11)) };
  });
  assert.ok(r.up > 0.1, `engaged rms ${r.up}`);
  assert.ok(r.down < 1e-4, `standby rms ${r.down}`);
  assert.ok(Math.abs(r.back - r.up) / r.up < 0.15, `re-engaged rms ${r.back} vs ${r.up}`);
});

test('three sawtooth voices at level 1 and drive 2.5 stay within 1.0 at the output', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const buf = await M.renderEngine(AudioEngine, { seconds: 4 }, (e) => {
      for (let i = 0; i < 3; i++) e.setVoice(i, { on: true, wave: 'sawtooth', level: 1 });
      e.setDrive(2.5);
      e.engage(0.01);
    });
    return {
      peak: Math.max(M.peakAbs(buf.getChannelData(0)), M.peakAbs(buf.getChannelData(1))),
      rms: M.rms(buf.getChannelData(0), M.frameAt(buf.sampleRate, 2)),
    };
  });
  assert.ok(r.peak <= 1.0, `peak ${r.peak}`);
  assert.ok(r.rms > 0.2, `the field still sounds: rms ${r.rms}`);
});

test("a suite chord's frequencies sound after its glide, and the previous chord's do not", async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const A = [110, 164.81, 220, 277.18, 329.63];
    const B = [130.81, 196, 246.94];
    const buf = await M.renderEngine(AudioEngine, { seconds: 8 }, (e, at) => {
      e.setVoice(0, { on: false });
      e.setVoice(1, { on: false });
      e.setSuiteWave('sine');
      e.engage();
      e.setSuiteActive(true);
      e.setSuiteChord(A, 1.8);
      at(4, () => e.setSuiteChord(B, 1.8));
    });
    const mono = M.monoSum(buf);
    const f = (t) => M.frameAt(buf.sampleRate, t);
    const mag = (hz, a, b) => M.goertzel(mono, buf.sampleRate, hz, f(a), f(b));
    return {
      first: A.map((hz) => mag(hz, 2.5, 4)),
      firstOff: B.map((hz) => mag(hz, 2.5, 4)),
      second: B.map((hz) => mag(hz, 6.5, 8)),
      secondOff: [A[0], A[3], A[4]].map((hz) => mag(hz, 6.5, 8)),
    };
  });
  const floor = Math.max(...r.firstOff, ...r.secondOff);
  assert.ok(floor < 0.004, `off-chord energy ${floor}`);
  for (const m of [...r.first, ...r.second]) assert.ok(m > 0.03, `chord tone ${m}`);
});

test('the echo returns at echoTime', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const onsets = [];
    for (const echoTime of [0.3, 0.55]) {
      const buf = await M.renderEngine(AudioEngine, { seconds: 2.5 }, (e, at) => {
        for (let i = 0; i < 3; i++) e.setVoice(i, { on: false });
        e.setChamber(0);
        e.setEcho(0.5);
        e.setEchoTime(echoTime);
        e.engage(0.01);
        at(1, () => e.figureNote(880, 0.03, 1));
      });
      const x = M.monoSum(buf);
      const rate = buf.sampleRate;
      const thr = 0.05 * M.peakAbs(x);
      const first = (from) => { for (let i = from; i < x.length; i++) if (Math.abs(x[i]) > thr) return i; return -1; };
      const dry = first(0);
      const wet = first(dry + Math.round(0.15 * rate));
      onsets.push({ echoTime, dry: dry / rate, lag: (wet - dry) / rate });
    }
    return onsets;
  });
  for (const o of r) {
    assert.ok(Math.abs(o.dry - 1) < 0.02, `dry onset ${o.dry}`);
    assert.ok(Math.abs(o.lag - o.echoTime) < 0.005, `echo lag ${o.lag} for ${o.echoTime}`);
  }
});

// The convolver normalises its impulse (CONVOLVER_NORMALIZE): a fully wet chamber sits below
// the dry field instead of tens of decibels above it, and keeps ringing after the source stops.
test('the chamber sends a room below the dry level that rings on after the field stops', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const level = {};
    for (const chamber of [0, 1]) {
      const buf = await M.renderEngine(AudioEngine, { seconds: 6 }, (e, at) => {
        e.setEcho(0);
        e.setChamber(chamber);
        e.engage(0.01);
        at(4, () => { e.setVoice(0, { on: false }); e.setVoice(1, { on: false }); });
      });
      const mono = M.monoSum(buf);
      const f = (t) => M.frameAt(buf.sampleRate, t);
      level[chamber] = { on: M.rms(mono, f(2), f(4)), after: M.rms(mono, f(5), f(5.5)) };
    }
    return level;
  });
  const db = 20 * Math.log10(r[1].on / r[0].on);
  assert.ok(db > -20 && db < -3, `wet against dry ${db.toFixed(1)} dB`);
  assert.ok(r[1].after > 0.01 * r[1].on, `room tail ${r[1].after}`);
  assert.ok(r[0].after < 3e-3 * r[0].on, `dry tail ${r[0].after}`);
});
