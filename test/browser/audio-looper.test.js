// The freeze looper, the tape and the played voices, rendered offline in Chromium and measured.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => {
  rp = await openRenderPage();
  // A plain field: voice A alone at `hz`, no unison spread, no room.
  await rp.page.evaluate(() => {
    window.plainField = (e, hz) => {
      e.setDetune(0);
      e.setVoice(0, { freq: hz, wave: 'sine', level: 0.5 });
      e.setVoice(1, { on: false });
      e.setChamber(0);
      e.setEcho(0);
    };
    // The largest step between neighbouring samples of x[a, b).
    window.maxStep = (x, a, b) => {
      let m = 0;
      for (let i = Math.max(1, a); i < b; i++) m = Math.max(m, Math.abs(x[i] - x[i - 1]));
      return m;
    };
  });
});
after(async () => { await rp.close(); });

test('a free freeze of a 440 Hz field keeps sounding 440 Hz after the field stops', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    const run = (freeze) => M.renderEngine(AudioEngine, { seconds: 7 }, (e, at) => {
      field(e, 440);
      e.engage(0.01);
      if (freeze) {
        at(1, () => e.looperArm());
        at(3, () => e.looperArm());
      }
      at(3.5, () => e.setVoice(0, { on: false }));
    });
    const measure = (buf) => {
      const L = buf.getChannelData(0);
      const f = (t) => M.frameAt(buf.sampleRate, t);
      return { rms: M.rms(L, f(5), f(7)), peak: M.peakFrequency(L, buf.sampleRate, 300, 600, 0.5, f(5), f(7)).freq };
    };
    return { frozen: measure(await run(true)), bare: measure(await run(false)) };
  });
  assert.ok(r.bare.rms < 1e-3, `the field itself has stopped: rms ${r.bare.rms}`);
  assert.ok(r.frozen.rms > 0.05, `the layer sounds on: rms ${r.frozen.rms}`);
  assert.ok(Math.abs(r.frozen.peak - 440) < 1, `the layer's pitch ${r.frozen.peak}`);
});

test("a locked layer's length equals the cycle, and the next locked take is exactly one cycle", async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    let engine;
    const buf = await M.renderEngine(AudioEngine, { seconds: 6 }, (e, at) => {
      engine = e;
      field(e, 330);
      e.engage(0.01);
      e.setFreezeMode('lock', 0.5);
      at(0.2, () => e.looperArm(0.5)); // arms at 0.7
      at(1.3, () => e.looperArm(0.5)); // stop at 1.7: two bars
      at(2.0, () => e.looperArm(0.5)); // the next boundary, one cycle
    });
    return {
      rate: buf.sampleRate,
      lengths: engine._layers.map((l) => l.buffer.length),
      cycle: engine._cycle && engine._cycle.length,
      bars: engine.freezeCycleBars,
      starts: engine._layers.map((l) => l.startedAt),
    };
  });
  assert.equal(r.cycle, 1);
  assert.equal(r.bars, 2);
  assert.deepEqual(r.lengths, [r.rate, r.rate]);
  assert.deepEqual(r.starts.map((s) => Math.round((s - 0.7) * 1e6) % 1e6), [0, 0], `layers on the cycle: ${r.starts}`);
});

test("a tape of 2 s holds the limiter's output", async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    let tape = null;
    const out = await M.renderEngine(AudioEngine, { seconds: 3.5 }, (e, at) => {
      field(e, 220);
      e.setVoice(1, { on: true, freq: 331, wave: 'sawtooth', level: 0.3 });
      e.setBeat(6);
      e.setChamber(0.4);
      e.engage(0.01);
      at(0.5, () => e.startTape());
      at(2.5, () => { tape = e.stopTape(); });
    });
    const T = tape.getChannelData(0);
    const O = out.getChannelData(0);
    const corr = (lag) => {
      let xy = 0; let xx = 0; let yy = 0;
      for (let i = 0; i < T.length; i++) {
        const x = T[i]; const y = O[lag + i] || 0;
        xy += x * y; xx += x * x; yy += y * y;
      }
      return xy / Math.sqrt(xx * yy || 1);
    };
    const start = Math.round(0.5 * out.sampleRate);
    let best = { lag: 0, c: -2 };
    for (let lag = start - 8192; lag <= start + 8192; lag++) {
      const c = corr(lag);
      if (c > best.c) best = { lag, c };
    }
    return { seconds: tape.duration, channels: tape.numberOfChannels, rate: tape.sampleRate, best, start };
  });
  assert.equal(r.channels, 2);
  assert.equal(r.rate, 48000);
  assert.ok(r.seconds > 1.8 && r.seconds < 2.2, `tape length ${r.seconds}`);
  assert.ok(r.best.c > 0.99, `correlation ${r.best.c} at lag ${r.best.lag} (tap began at ${r.start})`);
});

test("each synth instrument's note measures at its pitch, and SOLO closes the field gate", async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    const notes = {};
    for (const wave of ['sine', 'triangle', 'sawtooth', 'square']) {
      const buf = await M.renderEngine(AudioEngine, { seconds: 1.5 }, (e, at) => {
        field(e, 440);
        e.setVoice(0, { on: false });
        e.engage(0.01);
        e.setPlayedInstrument(wave);
        at(0.1, () => e.playedNoteOn('t:1:0', 57, 0.8));
      });
      notes[wave] = M.peakFrequency(buf.getChannelData(0), buf.sampleRate, 150, 300, 0.1, M.frameAt(48000, 0.5), M.frameAt(48000, 1.5)).freq;
    }
    const solo = await M.renderEngine(AudioEngine, { seconds: 4 }, (e, at) => {
      field(e, 440);
      e.engage(0.01);
      at(0.5, () => e.playedNoteOn('t:1:0', 64, 0.8));
      at(2, () => e.setPlayMode('solo'));
    });
    const L = solo.getChannelData(0);
    const f = (t) => M.frameAt(48000, t);
    return {
      notes,
      before: { field: M.goertzel(L, 48000, 440, f(1), f(2)), played: M.goertzel(L, 48000, 329.63, f(1), f(2)) },
      after: { field: M.goertzel(L, 48000, 440, f(3), f(4)), played: M.goertzel(L, 48000, 329.63, f(3), f(4)) },
    };
  });
  for (const [wave, hz] of Object.entries(r.notes)) assert.ok(Math.abs(hz - 220) < 0.5, `${wave} note at ${hz} Hz`);
  assert.ok(r.before.field > 0.05 && r.before.played > 0.02, JSON.stringify(r.before));
  assert.ok(r.after.field < r.before.field / 100, `field gate closed: ${JSON.stringify(r.after)}`);
  assert.ok(r.after.played > r.before.played * 0.7, `the played voice stays: ${JSON.stringify(r.after)}`);
});

// The tap's unfinished block is still on its way at a press: a free loop and a tape keep every
// frame up to the press, offline (the script processor) and live (the worklet).
test('a free loop and a tape are as long as the time between their presses, offline and live', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const T = await import('/web/src/audio/loop/taps.js');
    const field = window.plainField;
    let engine = null;
    let tape = null;
    const presses = [];
    await M.renderEngine(AudioEngine, { seconds: 5 }, (e, at, ctx) => {
      engine = e;
      field(e, 440);
      e.engage(0.01);
      at(1, () => { presses.push(ctx.currentTime); e.looperArm(); e.startTape(); });
      at(3.502, () => { presses.push(ctx.currentTime); e.looperArm(); tape = e.endTape(); });
    });
    const offlineBetween = presses[1] - presses[0];
    const offline = { between: { loop: [offlineBetween, offlineBetween], tape: [offlineBetween, offlineBetween] }, loop: engine._layers[0].buffer.duration, tape: (await tape).duration };

    const live = new AudioEngine();
    const waitFor = (holds) => new Promise((resolve) => {
      const look = () => (holds() ? resolve() : setTimeout(look, 10));
      look();
    });
    live.engage(0.05);
    field(live, 440);
    await waitFor(() => T.tapWorkletReady(live.ctx));
    // The live clock moves in the device's callbacks, also while a call runs: each press is
    // bracketed by a reading just before and just after its own call.
    const around = (fn) => { const before = live.ctx.currentTime; const out = fn(); return { before, after: live.ctx.currentTime, out }; };
    const loopStart = around(() => live.looperArm());
    const tapeStart = around(() => live.startTape());
    await waitFor(() => live.ctx.currentTime - loopStart.before >= 2.502);
    const loopEnd = around(() => live.looperArm());
    const tapeEnd = around(() => live.endTape());
    const liveTape = await tapeEnd.out;
    await waitFor(() => live.looperCount === 1);
    const span = (start, end) => [end.before - start.after, end.after - start.before];
    const out = {
      offline,
      live: { between: { loop: span(loopStart, loopEnd), tape: span(tapeStart, tapeEnd) }, loop: live._layers[0].buffer.duration, tape: liveTape.duration },
    };
    await live.ctx.close();
    return out;
  });
  // Offline the presses fall on render quanta: exact. Live, the page's clock moves in the
  // device's callbacks (a few quanta), so a press is placed within one of them, never a block.
  const LIMIT = { offline: 1e-6, live: 0.012 };
  for (const [where, m] of Object.entries(r)) {
    for (const what of ['loop', 'tape']) {
      const [least, most] = m.between[what];
      assert.ok(m[what] >= least - LIMIT[where] && m[what] <= most + LIMIT[where], `${where}: the ${what} is ${m[what].toFixed(4)} s for presses ${least.toFixed(4)}–${most.toFixed(4)} s apart`);
    }
  }
});

// A press within the render's last block: that block never arrives, so its frames come from
// the tap itself at the press. The loop, the tape and a capped take keep every frame, offline.
test('offline, a press at the render\'s end and a take at its limit keep every frame, to the frame', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    let engine = null;
    let tape = null;
    const presses = [];
    // 96512 frames between the presses; the block holding the last of them would end at tap
    // frame 98304, after the render's end (1408 frames after the press).
    const out = await M.renderEngine(AudioEngine, { seconds: 3.04 }, (e, at, ctx) => {
      engine = e;
      field(e, 440);
      e.engage(0.01);
      at(1, () => { presses.push(ctx.currentTime); e.looperArm(); e.startTape(); });
      at(3.0106, () => { presses.push(ctx.currentTime); e.looperArm(); tape = e.endTape(); });
    });
    const frames = Math.round((presses[1] - presses[0]) * out.sampleRate);
    const take = await tape;
    // The tape's last frames are the output's own (no edge fade on a tape).
    const start = Math.round(presses[0] * out.sampleRate);
    const O = out.getChannelData(0);
    const T = take.getChannelData(0);
    let worst = 0;
    for (let i = T.length - 2048; i < T.length; i++) worst = Math.max(worst, Math.abs(T[i] - O[start + i]));
    let capped = null;
    await M.renderEngine(AudioEngine, { seconds: 4, options: { loopLimitSeconds: 3 } }, (e, at) => {
      capped = e;
      field(e, 330);
      e.engage(0.01);
      at(0.5, () => e.looperArm());
    });
    return {
      frames, loop: engine._layers[0].buffer.length, tape: take.length, worst,
      capped: capped._layers.map((l) => l.buffer.length), notice: capped.looperNotice,
    };
  });
  assert.equal(r.frames, 96512);
  assert.equal(r.loop, r.frames, 'the loop keeps every frame up to the press');
  assert.equal(r.tape, r.frames, 'the tape keeps every frame up to the press');
  assert.ok(r.worst < 1e-6, `the tape's tail is the output's own: ${r.worst}`);
  assert.deepEqual(r.capped, [3 * 48000], 'a 3 s limit gives a 3 s loop');
  assert.equal(r.notice, 'FREEZE TAKE HELD AT THE 3 S LIMIT');
});

// Measured on the output: the largest sample step where the tape pitch changes, against the
// steady play on either side. A cut from one player to another at a wrong phase jumps by up to
// twice the tone's amplitude; a hand-over stays within the tone's own steps.
test('TAPE PITCH changed five times on a playing loop never clicks', async () => {
  const r = await rp.page.evaluate(async () => {
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const T = await import('/web/src/audio/loop/taps.js');
    const L = await import('/web/src/audio/loop/looper.js');
    const field = window.plainField;
    const live = new AudioEngine();
    const waitFor = (holds) => new Promise((resolve) => {
      const look = () => (holds() ? resolve() : setTimeout(look, 10));
      look();
    });
    const until = (t) => waitFor(() => live.ctx.currentTime >= t);
    live.engage(0.05);
    field(live, 330);
    await waitFor(() => T.tapWorkletReady(live.ctx));
    const t0 = live.ctx.currentTime;
    await until(t0 + 0.6);
    live.looperArm();
    await until(t0 + 1.85);
    live.looperArm();
    await waitFor(() => live.looperCount === 1);
    live.setVoice(0, { on: false });
    await until(live.ctx.currentTime + 0.6);
    live.startTape();
    const tapeStart = live.ctx.currentTime;
    const changes = [];
    for (const n of [3, -2, 5, 1, 4]) {
      await until(live.ctx.currentTime + 0.45);
      const before = live.ctx.currentTime;
      live.setFreezeTapeSemitones(n);
      changes.push({ n, before, after: live.ctx.currentTime });
    }
    await until(live.ctx.currentTime + 0.45);
    const take = await live.endTape();
    await live.ctx.close();
    const x = take.getChannelData(0);
    const rate = take.sampleRate;
    const frame = (t) => Math.max(1, Math.min(x.length, Math.round((t - tapeStart) * rate)));
    const maxStep = (a, b) => {
      let m = 0;
      for (let i = Math.max(1, a); i < b; i++) m = Math.max(m, Math.abs(x[i] - x[i - 1]));
      return m;
    };
    // Each change's window: from a little before the call to past its hand-over and crossfade.
    const SLACK = 0.03;
    const wins = changes.map((c) => [frame(c.before - SLACK), frame(c.after + L.PLAYER_LEAD_SECONDS + L.TAPE_CROSSFADE_SECONDS + SLACK)]);
    const edges = [frame(tapeStart + 0.05), ...wins.flat(), frame(tapeStart + x.length / rate - 0.01)];
    const steady = [];
    for (let k = 0; k <= wins.length; k++) steady.push(maxStep(edges[2 * k], edges[2 * k + 1]));
    return {
      steps: wins.map(([a, b], k) => ({ n: changes[k].n, change: maxStep(a, b), steady: Math.max(steady[k], steady[k + 1]) })),
      peak: Math.max(...x.map(Math.abs)),
    };
  });
  assert.ok(r.peak > 0.1, `the loop sounds: peak ${r.peak}`);
  for (const s of r.steps) {
    assert.ok(s.steady > 0.005, `steady play measured: ${JSON.stringify(s)}`);
    assert.ok(s.change <= 2 * s.steady, `to ${s.n} semitones: largest step ${s.change.toFixed(4)} at the change, ${s.steady.toFixed(4)} in steady play`);
  }
  console.log(`tape pitch steps: ${r.steps.map((s) => `${s.n}: ${s.change.toFixed(4)} / ${s.steady.toFixed(4)}`).join(', ')}`);
});

// The hand-over measured on an offline render, deterministically: changes in bursts, each after
// the first waiting for the crossfade before it, so hand-overs fall on a block edge, inside a
// block and (at 44.1 kHz, 661.5 frames of crossfade) between two frames. The largest sample step
// across every change stays within the steady play's on either side.
test('TAPE PITCH hands over without a click wherever a change falls, at 44.1 and 48 kHz', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const L = await import('/web/src/audio/loop/looper.js');
    const field = window.plainField;
    // [time, semitones of each change made then]
    const bursts = [[2.0, [3]], [2.3171, [-2, 5]], [2.6029, [12]], [2.9, [-12, 7, 1]], [3.2467, [4]], [3.5, [-5, 0]], [3.81, [9, -7, 12, 2]], [4.1333, [-1]], [4.4, [6, -12]], [4.7, [0]]];
    const out = {};
    for (const sampleRate of [44100, 48000]) {
      let engine = null;
      const handovers = [];
      const buf = await M.renderEngine(AudioEngine, { seconds: 5.2, sampleRate }, (e, at, ctx) => {
        engine = e;
        field(e, 330);
        e.engage(0.01);
        at(0.3, () => e.looperArm());
        at(1.5, () => e.looperArm());
        at(1.6, () => e.setVoice(0, { on: false }));
        for (const [t, list] of bursts) {
          at(t, () => {
            const from = ctx.currentTime;
            const rates = [engine._layers[0].rate];
            for (const n of list) {
              e.setFreezeTapeSemitones(n);
              rates.push(engine._layers[0].rate);
            }
            handovers.push({ from, to: engine._layers[0].freeAt, rates });
          });
        }
      });
      const x = buf.getChannelData(0);
      const f = (t) => Math.round(t * sampleRate);
      const maxStep = (a, b) => window.maxStep(x, a, b);
      const STEADY = 0.08;
      // A tone's steps grow with the rate it plays at: the steady play's, per unit of rate, at
      // the fastest rate the burst passes through.
      out[sampleRate] = handovers.map(({ from, to, rates }) => ({
        at: from,
        frames: [(from * sampleRate) % 128, ((to - L.TAPE_CROSSFADE_SECONDS) * sampleRate) % 1],
        change: maxStep(f(from) - 2, f(to) + 2),
        steady: Math.max(...rates) * Math.max(maxStep(f(from - STEADY), f(from) - 2) / rates[0], maxStep(f(to) + 2, f(to + STEADY)) / rates[rates.length - 1]),
      }));
    }
    return out;
  });
  for (const [rate, list] of Object.entries(r)) {
    assert.equal(list.length, 10, `${rate}: every burst was made`);
    for (const s of list) {
      assert.ok(s.steady > 0.005, `${rate}: steady play measured ${JSON.stringify(s)}`);
      assert.ok(s.change <= 1.2 * s.steady, `${rate} at ${s.at.toFixed(4)} s: largest step ${s.change.toFixed(4)} across the change, ${s.steady.toFixed(4)} in steady play`);
    }
  }
  assert.ok(r[44100].some((s) => s.frames[1] === 0.5), 'a hand-over between two frames was made');
});

// A layer taken away fades out: the output's largest step at UNDO and at CLEAR stays within
// the steady play's before it.
test('LOOP UNDO and LOOP CLEAR take a sounding layer away without a click', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const field = window.plainField;
    const out = [];
    for (const take of ['looperUndo', 'looperClear']) {
      const R = 44100;
      let when = 0;
      const buf = await M.renderEngine(AudioEngine, { seconds: 4.5, sampleRate: R }, (e, at, ctx) => {
        field(e, 330);
        e.engage(0.01);
        at(0.3, () => e.looperArm());
        at(1.3, () => e.looperArm());
        at(1.4, () => e.setVoice(0, { freq: 523.25 }));
        at(1.5, () => e.looperArm());
        at(2.2, () => e.looperArm());
        at(2.3, () => e.setVoice(0, { on: false }));
        at(3.6173, () => { when = ctx.currentTime; e[take](); });
      });
      const x = buf.getChannelData(0);
      const f = (t) => Math.round(t * R);
      const maxStep = (a, b) => window.maxStep(x, a, b);
      out.push({ take, steady: maxStep(f(when - 0.6), f(when) - 2), change: maxStep(f(when) - 2, f(when + 0.1)), after: M.rms(x, f(when + 0.1), f(when + 0.6)) });
    }
    return out;
  });
  for (const s of r) {
    assert.ok(s.steady > 0.005, `${s.take}: steady play measured ${JSON.stringify(s)}`);
    assert.ok(s.change <= 1.2 * s.steady, `${s.take}: largest step ${s.change.toFixed(4)} at the press, ${s.steady.toFixed(4)} in steady play`);
  }
  assert.ok(r[1].after < 1e-3, `CLEAR leaves silence: rms ${r[1].after}`);
  assert.ok(r[0].after > 0.01, `UNDO leaves the first layer: rms ${r[0].after}`);
});
