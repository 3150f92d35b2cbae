// The generated sound bank and rooms, decoded and measured in Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => {
  assert.ok(fs.existsSync('web/assets/bank/manifest.json'), 'generated assets missing: run `make assets`');
  rp = await openRenderPage();
});
after(async () => { if (rp) await rp.close(); });

test('every Ogg and its WAV twin decode to the same length; loops join without a click', async () => {
  const rows = await rp.page.evaluate(async () => {
    const manifest = await (await fetch('/web/assets/bank/manifest.json')).json();
    const stems = manifest.layers.map((l) => l.file.replace(/\.ogg$/, ''));
    stems.push('prophet_strike_sub', 'prophet_strike_grave', 'prophet_strike_med', 'prophet_strike_aigu');
    const ctx = new OfflineAudioContext(1, 1, 48000);
    const decode = async (url) => ctx.decodeAudioData(await (await fetch(url)).arrayBuffer());
    const out = [];
    for (const stem of stems) {
      const ogg = await decode(`/web/assets/bank/${stem}.ogg`);
      const wav = await decode(`/web/assets/bank/${stem}.wav`);
      const n = wav.length;
      const x = ogg.getChannelData(0);
      let inner = 0;
      for (let i = 1; i < n; i++) inner = Math.max(inner, Math.abs(x[i] - x[i - 1]));
      const struck = /strike|steinway/.test(stem);
      out.push({ stem, n, oggLength: ogg.length, rate: ogg.sampleRate, struck, seam: Math.abs(x[n - 1] - x[0]), inner });
    }
    return { count: manifest.layers.length, out };
  });
  assert.equal(rows.count, 39);
  assert.equal(rows.out.length, 43);
  for (const r of rows.out) {
    assert.equal(r.rate, 48000, r.stem);
    // Layers loop their whole decoded buffer, so the decoder must give back exactly the loop.
    assert.equal(r.oggLength, r.n, r.stem);
    if (!r.struck) assert.ok(r.seam <= r.inner, `${r.stem}: join ${r.seam} > largest inner step ${r.inner}`);
  }
});

test('each pad and piano anchor measures within ±3 cents of its declared pitch', async () => {
  const rows = await rp.page.evaluate(async () => {
    const { MATERIALS } = await import('/web/src/audio/material/material.js');
    const { extractPartials } = await import('/web/src/audio/material/sample.js');
    const anchors = [...MATERIALS.prophet1.anchors, ...MATERIALS.prophet2.anchors, ...MATERIALS.steinway.anchors];
    const base = new OfflineAudioContext(1, 1, 48000);
    const HI = 384000; // finer lags: the period search works in whole samples
    const out = [];
    for (const a of anchors) {
      const buf = await base.decodeAudioData(await (await fetch(`/web/assets/bank/${a.id}.ogg`)).arrayBuffer());
      // 1.2 s around the middle, resampled to HI by the platform.
      const start = Math.floor(buf.length / 2 - 0.6 * 48000);
      const slice = new AudioBuffer({ length: Math.floor(1.2 * 48000), sampleRate: 48000, numberOfChannels: 1 });
      slice.copyToChannel(buf.getChannelData(0).subarray(start, start + slice.length), 0);
      const off = new OfflineAudioContext(1, Math.floor(1.2 * HI), HI);
      const src = off.createBufferSource();
      src.buffer = slice;
      src.connect(off.destination);
      src.start();
      const up = await off.startRendering();
      // Below 50 Hz the search cannot see a whole period; read the buffer an octave up instead.
      const octave = a.freq < 50 ? 2 : 1;
      const view = new AudioBuffer({ length: up.length, sampleRate: HI * octave, numberOfChannels: 1 });
      view.copyToChannel(up.getChannelData(0), 0);
      const r = extractPartials(view);
      out.push({ id: a.id, declared: a.freq, measured: r && r.freq / octave });
    }
    return out;
  });
  assert.equal(rows.length, 14);
  for (const r of rows) {
    assert.ok(r.measured, `${r.id}: no pitch found`);
    const cents = 1200 * Math.log2(r.measured / r.declared);
    assert.ok(Math.abs(cents) <= 3, `${r.id}: ${r.measured} Hz is ${cents.toFixed(2)} cents from ${r.declared}`);
  }
});

test('the rooms and listening excerpts decode, and every room lengthens a click\'s tail', async () => {
  const r = await rp.page.evaluate(async () => {
    const { loadRoomImpulse } = await import('/web/src/audio/chamber/chamber-rooms.js');
    const { buildImpulse } = await import('/web/src/audio/chamber/chamber.js');
    const ctx = new OfflineAudioContext(1, 1, 48000);
    const durations = {};
    for (const id of ['first-light', 'deep-water', 'ice-night', 'carina-drift']) {
      for (const ext of ['mp3', 'ogg']) {
        const b = await ctx.decodeAudioData(await (await fetch(`/web/assets/listening/${id}.${ext}`)).arrayBuffer());
        durations[`${id}.${ext}`] = b.duration;
      }
    }
    // Energy later than 0.5 s after a click, through a room or dry.
    async function tail(impulse) {
      const off = new OfflineAudioContext(2, 3 * 48000, 48000);
      // The click's buffer lasts the whole render: a source that ends early lets Chromium wind the
      // convolver's tail down on its own timing, which a loaded machine can make too early.
      const click = off.createBuffer(1, 3 * 48000, 48000);
      click.getChannelData(0)[0] = 1;
      const src = off.createBufferSource();
      src.buffer = click;
      let node = src;
      if (impulse) {
        node = off.createConvolver();
        node.buffer = impulse;
        src.connect(node);
      }
      node.connect(off.destination);
      src.start();
      const out = (await off.startRendering()).getChannelData(0);
      let late = 0;
      for (let i = 24000; i < out.length; i++) late += out[i] * out[i];
      return late;
    }
    const rooms = {};
    for (const id of ['glass', 'deep', 'grain', 'shimmer']) {
      const imp = await loadRoomImpulse(ctx, id);
      rooms[id] = { seconds: imp.length / imp.sampleRate, channels: imp.numberOfChannels, tail: await tail(imp) };
    }
    return { durations, rooms, dry: await tail(null), synth: await tail(buildImpulse(ctx)) };
  });
  for (const [name, d] of Object.entries(r.durations)) assert.ok(Math.abs(d - 24) < 0.1, `${name}: ${d}`);
  assert.equal(r.dry, 0);
  assert.ok(r.synth > 1e-6);
  for (const [id, room] of Object.entries(r.rooms)) {
    assert.ok(room.seconds >= 6 - 1e-3 && room.seconds <= 6 + 1e-3, `${id}: ${room.seconds} s`);
    assert.equal(room.channels, 2);
    assert.ok(room.tail > 1e-6, `${id}: tail energy ${room.tail}`);
  }
});

test('a field-library layer sounds through the live engine', async () => {
  const r = await rp.page.evaluate(async () => {
    const { renderEngine, rms } = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    let listed = null;
    const buf = await renderEngine(AudioEngine, { seconds: 4 }, async (engine) => {
      engine.setVoice(0, { on: false });
      engine.setVoice(1, { on: false });
      engine.engage(0.01);
      await engine.ambienceAdd('brown-smooth', '/web/assets/bank/brown_noise_smoothed.ogg', 1);
      listed = engine.ambienceList();
    });
    const x = buf.getChannelData(0);
    return { early: rms(x, 0, 4800), late: rms(x, 3 * 48000, 4 * 48000), listed };
  });
  assert.deepEqual(r.listed, [{ id: 'brown-smooth', url: '/web/assets/bank/brown_noise_smoothed.ogg', level: 1 }]);
  assert.ok(r.late > 0.02, `layer level ${r.late}`);
  assert.ok(r.late > 3 * r.early, 'the layer fades in');
});

test('the real pad stands in for the carrier at the carrier\'s pitch, and a struck take sounds', async () => {
  const r = await rp.page.evaluate(async () => {
    const { renderEngine, goertzel, peakFrequency, rms } = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const f = 146.83; // between anchors: prophet_bas at 130.81 Hz, played faster
    const measure = (buf) => {
      const x = buf.getChannelData(0);
      const a = 2 * 48000;
      const b = 3 * 48000;
      return { peak: peakFrequency(x, 48000, 120, 175, 0.05, a, b).freq, h1: goertzel(x, 48000, f, a, b), h2: goertzel(x, 48000, 2 * f, a, b), h3: goertzel(x, 48000, 3 * f, a, b) };
    };
    const setup = (engine) => {
      engine.setVoice(0, { freq: f });
      engine.setVoice(1, { on: false });
      engine.engage(0.01);
    };
    const carrier = measure(await renderEngine(AudioEngine, { seconds: 3 }, (e) => setup(e)));
    const pad = measure(await renderEngine(AudioEngine, { seconds: 3 }, async (e) => {
      setup(e);
      await e.setProphetReal(true);
    }));
    const struck = await renderEngine(AudioEngine, { seconds: 2 }, async (e) => {
      e.setVoice(0, { on: false });
      e.setVoice(1, { on: false });
      e.engage(0.01);
      await e.strike(f, 0.8);
    });
    const s = struck.getChannelData(0);
    return { carrier, pad, strikeEarly: rms(s, 0, 24000), strikeLate: rms(s, 72000, 96000) };
  });
  assert.ok(Math.abs(r.pad.peak - 146.83) < 0.5, `pad peak ${r.pad.peak}`);
  // The synthesised sine carrier has almost no upper partials; the pad is rich in them.
  assert.ok(r.carrier.h3 < 0.05 * r.carrier.h1, `carrier h3/h1 ${r.carrier.h3 / r.carrier.h1}`);
  assert.ok(r.pad.h3 > 0.1 * r.pad.h1, `pad h3/h1 ${r.pad.h3 / r.pad.h1}`);
  assert.ok(r.strikeEarly > 0.01 && r.strikeLate < 0.9 * r.strikeEarly, `strike ${r.strikeEarly} → ${r.strikeLate}`);
});
