// Offline renders in Chromium: loop length, sound, determinism, silent stems without a
// suite, and the STEMS archive read by unzip, zipfile, wave and soxi.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sharePage } from '../support/browser.js';
import { checkArchiveWithPeers } from '../unit/util/peers.js';
import { processTree, rssMiB } from '../../bench/support/desktop-window.js';

const withSuite = {
  v: 2,
  voices: [{ on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 }, { on: true, freq: 164.81, wave: 'glass', level: 0.14, pan: 0.35 }, { on: false, freq: 220, wave: 'sine', level: 0.1, pan: 0 }],
  suite: { id: 'noct-2', clock: 'bpm' }, bpm: 100, complexity: 3, beat: 4, chamberIR: 'synth',
};
const noSuite = { v: 2, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.5, pan: 0 }], suite: null };

let page;
sharePage('/test/browser/seal-page.html', (p) => { page = p; });

test('renderMix: ceil(loop × 44100) stereo frames, sounding, the same bytes twice', async () => {
  const r = await page.evaluate(async (rec) => {
    const { renderMix, loopDuration } = await import('/web/src/render/renderer.js');
    const { encodeWav } = await import('/web/src/util/wav.js');
    const { crc32 } = await import('/web/src/util/zip.js');
    const a = await renderMix(rec);
    const b = await renderMix(rec);
    const d = a.getChannelData(0);
    let sum = 0;
    for (let i = 0; i < d.length; i++) sum += d[i] * d[i];
    const wa = encodeWav(a);
    const wb = encodeWav(b);
    return { loop: loopDuration(rec), frames: a.length, channels: a.numberOfChannels, rate: a.sampleRate, rms: Math.sqrt(sum / d.length), same: crc32(wa) === crc32(wb) && wa.length === wb.length && wa.every((x, i) => x === wb[i]) };
  }, withSuite);
  assert.ok(Math.abs(r.loop - 9.6) < 1e-9);
  assert.equal(r.frames, Math.ceil(r.loop * 44100));
  assert.equal(r.channels, 2);
  assert.equal(r.rate, 44100);
  assert.ok(r.rms > 0.01, `rms ${r.rms}`);
  assert.equal(r.same, true);
});

// A buffer source that plays one quantum of silence (as a contended one does) is caught by
// its pilot: the pass renders again and prints the clean bytes, and the attempt it drops is let
// go at once; one that always drops fails.
test('a pass whose buffer drops a quantum renders again and lets the dropped attempt go; one that always drops fails', { timeout: 180000 }, async () => {
  const r = await page.evaluate(async (rec) => {
    const { renderMix } = await import('/web/src/render/renderer.js');
    const dropping = (drops) => {
      const seen = { buffered: 0, rendered: [] };
      const createContext = (channels, frames, rate) => {
        const ctx = new OfflineAudioContext(channels, frames, rate);
        const render = ctx.startRendering.bind(ctx);
        ctx.startRendering = () => render().then((b) => { seen.rendered.push(b); return b; });
        const make = ctx.createBufferSource.bind(ctx);
        let counted = false;
        ctx.createBufferSource = () => {
          const src = make();
          if (!counted) { counted = true; seen.buffered += 1; }
          if (seen.buffered > drops) return src;
          const { set } = Object.getOwnPropertyDescriptor(AudioBufferSourceNode.prototype, 'buffer');
          Object.defineProperty(src, 'buffer', {
            set(b) {
              for (let c = 0; c < b.numberOfChannels; c++) b.getChannelData(c).fill(0, 4096, 4224);
              set.call(src, b);
            },
          });
          return src;
        };
        return ctx;
      };
      return { createContext, seen };
    };
    const bytes = (b) => [0, 1].map((c) => Array.from(b.getChannelData(c)));
    const clean = bytes(await renderMix(rec));
    const once = dropping(1);
    const again = bytes(await renderMix(rec, { createContext: once.createContext }));
    // The attempt thrown away leaves the page (its channels moved off it), not at a collection.
    const dropped = once.seen.rendered[0];
    while (Array.from({ length: dropped.numberOfChannels }, (_, c) => dropped.getChannelData(c)).some((d) => d.length > 0)) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const always = dropping(Infinity);
    const error = await renderMix(rec, { createContext: always.createContext }).then(() => null, (e) => e.message);
    return { same: JSON.stringify(again) === JSON.stringify(clean), buffered: once.seen.buffered, error, tries: always.seen.buffered };
  }, withSuite);
  assert.equal(r.same, true);
  assert.equal(r.buffered, 3); // the dry pass twice (its air loop dropped once), then the finish
  assert.equal(r.error, 'the offline render dropped audio on every attempt');
  assert.equal(r.tries, 4);
});

test('a recorded room (or the synthetic one when its file is missing) renders the same twice', async () => {
  const r = await page.evaluate(async () => {
    const { renderMix } = await import('/web/src/render/renderer.js');
    const rec = { v: 2, voices: [{ on: true, freq: 220, wave: 'sine', level: 0.5, pan: 0 }], suite: { id: 'nappe-1', clock: 'bpm' }, bpm: 180, chamberIR: 'deep', chamber: 0.8 };
    const [a, b] = [await renderMix(rec), await renderMix(rec)];
    const x = a.getChannelData(1);
    const y = b.getChannelData(1);
    let same = x.length === y.length;
    for (let i = 0; same && i < x.length; i++) same = x[i] === y[i];
    return { frames: a.length, same };
  });
  assert.equal(r.frames, 8 * 44100);
  assert.equal(r.same, true);
});

test('the suite wave: an unknown name renders exactly as a sine; prophet adds its harmonics', async () => {
  const r = await page.evaluate(async () => {
    const { renderPass } = await import('/web/src/render/renderer.js');
    const { goertzel } = await import('/test/support/offline-render.js');
    const rec = (suiteWave) => ({ v: 2, voices: [{ on: true, freq: 136, wave: 'sine', level: 0.3 }], suite: { id: 'noct-2', clock: 'bpm' }, bpm: 100, suiteWave, chamber: 0, echo: 0, drive: 1, cutoff: 8000 });
    const render = async (w) => (await renderPass(rec(w), ['field'])).getChannelData(0);
    const [sine, unknown, prophet] = [await render('sine'), await render('nonesuch'), await render('prophet')];
    let same = sine.length === unknown.length;
    for (let i = 0; same && i < sine.length; i++) same = sine[i] === unknown[i];
    // 544 Hz: the second harmonic of the top tone (272 Hz) of the first chord, no chord tone of its own.
    const end = Math.floor(2.2 * 44100);
    return { same, sine544: goertzel(sine, 44100, 544, 22050, end), prophet544: goertzel(prophet, 44100, 544, 22050, end) };
  });
  assert.equal(r.same, true);
  assert.ok(r.prophet544 > 5 * r.sine544, JSON.stringify(r));
});

test('without a suite: 16 s, and the field, bass and figure stems are silent', async () => {
  const r = await page.evaluate(async (rec) => {
    const { renderStems } = await import('/web/src/render/renderer.js');
    const stems = await renderStems(rec);
    const out = {};
    for (const [name, buf] of Object.entries(stems)) {
      let peak = 0;
      for (let c = 0; c < buf.numberOfChannels; c++) for (const x of buf.getChannelData(c)) peak = Math.max(peak, Math.abs(x));
      out[name] = { frames: buf.length, peak };
    }
    return out;
  }, noSuite);
  assert.deepEqual(Object.keys(r), ['field', 'bass', 'figure', 'pedal', 'air']);
  for (const name of ['field', 'bass', 'figure', 'pedal', 'air']) assert.equal(r[name].frames, 705600, name);
  for (const name of ['field', 'bass', 'figure']) assert.equal(r[name].peak, 0, name);
  assert.ok(r.pedal.peak > 0.05 && r.air.peak > 0);
});

test('complexity adds the bass at 2 and the figure at 3, in the stems and nowhere below', async () => {
  const peaks = await page.evaluate(async (rec) => {
    const { renderStems } = await import('/web/src/render/renderer.js');
    const out = {};
    for (const complexity of [1, 2, 3]) {
      const stems = await renderStems({ ...rec, complexity });
      out[complexity] = {};
      for (const name of ['bass', 'figure']) {
        let peak = 0;
        const buf = stems[name];
        for (let c = 0; c < buf.numberOfChannels; c++) for (const x of buf.getChannelData(c)) peak = Math.max(peak, Math.abs(x));
        out[complexity][name] = peak;
      }
    }
    return out;
  }, { ...withSuite, bpm: 180 });
  for (const [complexity, bass, figure] of [[1, false, false], [2, true, false], [3, true, true]]) {
    assert.equal(peaks[complexity].bass > 0.01, bass, `bass at complexity ${complexity}: ${peaks[complexity].bass}`);
    assert.equal(peaks[complexity].figure > 0.01, figure, `figure at complexity ${complexity}: ${peaks[complexity].figure}`);
  }
});

test('a recipe full of wrong values still renders finite sound', async () => {
  const r = await page.evaluate(async () => {
    const { renderMix } = await import('/web/src/render/renderer.js');
    const rec = { v: 2, voices: [{ on: true, freq: 'x', wave: 7, level: 9, pan: -4 }, null], suite: { id: 'noct-2', clock: -3 }, bpm: 1e9,
      breath: { inhale: 0, hold: -1, exhale: 'x' }, stems: { pedal: 'loud' }, cutoff: -5, drive: 40, echoTime: 9, arp: { dir: 'SIDEWAYS', subdiv: 0, gate: 1e9 }, sculpt: ['a', 2], complexity: 99 };
    const buf = await renderMix(rec);
    let bad = 0;
    let peak = 0;
    for (const x of buf.getChannelData(0)) { if (!Number.isFinite(x)) bad++; peak = Math.max(peak, Math.abs(x)); }
    return { frames: buf.length, bad, peak };
  });
  assert.equal(r.bad, 0);
  assert.ok(r.peak > 0);
  assert.equal(r.frames, Math.ceil(32 * 44100), 'a clock that is not a positive number is 8 s a chord');
});

test('the STEMS archive passes unzip -t, zipfile, wave and soxi', async () => {
  const bytes = await page.evaluate(async (rec) => {
    const { stemsArchive } = await import('/web/src/render/stems-archive.js');
    const z = await stemsArchive(rec);
    let s = '';
    for (let i = 0; i < z.length; i += 0x8000) s += String.fromCharCode(...z.subarray(i, i + 0x8000));
    return btoa(s);
  }, { ...withSuite, suite: { id: 'noct-2', clock: 'bpm' }, bpm: 180 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-stems-'));
  try {
    const file = path.join(dir, 'stems.zip');
    fs.writeFileSync(file, Buffer.from(bytes, 'base64'));
    const names = ['mix.wav', ...['field', 'bass', 'figure', 'pedal', 'air'].map((n) => `stems/${n}.wav`)];
    const report = checkArchiveWithPeers(file, { rate: 44100, wavNames: names });
    assert.deepEqual(report.names, [...names, 'plate.json']);
    for (const n of names) assert.deepEqual(report.info[n], [44100, 16, 2, 352800], n);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a print ends each chamber helper once every pass is convolved, before its last WAV is written, and prints what a print that keeps them prints', async () => {
  const r = await page.evaluate(async (rec) => {
    // Watched on the prototype: the page's helpers may predate this test.
    const { postMessage: post, terminate: end } = Worker.prototype;
    const log = [];
    const ids = new WeakMap();
    let made = 0;
    const number = (w) => (ids.has(w) ? ids.get(w) : (ids.set(w, made++), ids.get(w)));
    Worker.prototype.postMessage = function postMessage(message, transfer) {
      log.push([number(this), message?.op]);
      return post.call(this, message, transfer);
    };
    Worker.prototype.terminate = function terminate() {
      log.push([number(this), 'end']);
      return end.call(this);
    };
    const filePlate = async () => ({ plate: 'fixed' });
    try {
      const { stemsArchive } = await import('/web/src/render/stems-archive.js');
      const { openPrintShop } = await import('/web/src/render/print-shop.js');
      const ending = await stemsArchive(rec, { filePlate });
      const events = log.splice(0);
      const shop = openPrintShop({ helpers: 2, passes: 3, finishing: 2 });
      let keeping;
      try {
        keeping = await stemsArchive(rec, { filePlate, render: { shop } });
      } finally {
        shop.close();
      }
      const kept = log.splice(0);
      const lastWav = (list) => list.map(([, op]) => op).lastIndexOf('pack-wav');
      // For each helper that convolved: whether it was ended before the last WAV went out.
      const endedBefore = (list) => [...new Set(list.filter(([, op]) => op === 'convolve').map(([n]) => n))].map((n) => {
        const end = list.findIndex(([m, op]) => m === n && op === 'end');
        return end >= 0 && end < lastWav(list);
      });
      let differ = ending.length === keeping.length ? 0 : -1;
      for (let i = 0; differ === 0 && i < ending.length; i++) if (ending[i] !== keeping[i]) differ = i + 1;
      return { ended: endedBefore(events), keptEnded: endedBefore(kept), differ };
    } finally {
      Object.assign(Worker.prototype, { postMessage: post, terminate: end });
    }
  }, { ...withSuite, bpm: 180 });
  assert.ok(r.ended.length > 0 && r.ended.every(Boolean), `every chamber helper ends before the last WAV: ${r.ended}`);
  assert.ok(r.keptEnded.every((e) => !e), 'a print told nothing of its passes keeps its helpers to the end');
  assert.equal(r.differ, 0, 'the same bytes');
});

test('a spent audio buffer released by a print leaves the page at once: its channels move off it and the memory they held is freed before any collection', async () => {
  const browserMiB = () => rssMiB(processTree(process.pid).filter((p) => p !== process.pid));
  // Three channels of the longest loop, as a pass's rendered buffer: about 45 MiB.
  const frames = 90 * 44100;
  await page.evaluate(async (n) => {
    const ctx = new OfflineAudioContext(3, n, 44100);
    const o = ctx.createOscillator();
    o.connect(ctx.destination);
    o.start();
    globalThis.spent = await ctx.startRendering();
  }, frames);
  const held = browserMiB();
  const lengths = await page.evaluate(async () => {
    const { release } = await import('/web/src/render/print-shop.js');
    const channels = [0, 1, 2].map((c) => globalThis.spent.getChannelData(c));
    release(channels);
    while (channels.some((c) => c.length > 0)) await new Promise((resolve) => setTimeout(resolve, 0));
    return channels.map((c) => c.length);
  });
  assert.deepEqual(lengths, [0, 0, 0], 'the channels left the page');
  // The buffer stays reachable from the page, so only the release can free its channels.
  const size = (3 * frames * 4) / 1048576;
  let fell = 0;
  for (let i = 0; i < 600 && fell < 0.8 * size; i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    fell = held - browserMiB();
  }
  assert.ok(fell >= 0.8 * size, `the memory fell by ${fell.toFixed(0)} MiB of ${size.toFixed(0)}`);
  await page.evaluate(() => { globalThis.spent = null; });
});

test('prints leave no worker running once their spent buffers are freed, and a print after them prints the same bytes', async () => {
  const r = await page.evaluate(async (rec) => {
    const Native = globalThis.Worker;
    const { terminate } = Native.prototype;
    const live = new Set();
    globalThis.Worker = new Proxy(Native, { construct: (target, args) => { const w = new target(...args); live.add(w); return w; } });
    Native.prototype.terminate = function end() { live.delete(this); return terminate.call(this); };
    const filePlate = async () => ({ plate: 'fixed' });
    const digest = async (bytes) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)).subarray(0, 8)).join('.');
    try {
      const { stemsArchive } = await import('/web/src/render/stems-archive.js');
      const { renderMix } = await import('/web/src/render/renderer.js');
      const { encodeWav } = await import('/web/src/util/wav.js');
      const prints = [];
      for (let i = 0; i < 2; i++) prints.push([await digest(encodeWav(await renderMix(rec))), await digest(await stemsArchive(rec, { filePlate }))]);
      // The bin ends once it has emptied what the prints released, a few tasks later.
      for (let i = 0; i < 2000 && live.size > 0; i++) await new Promise((resolve) => setTimeout(resolve, 0));
      return { running: live.size, prints };
    } finally {
      globalThis.Worker = Native;
      Native.prototype.terminate = terminate;
    }
  }, { ...withSuite, bpm: 180 });
  assert.equal(r.running, 0, 'workers the prints started and left running');
  assert.deepEqual(r.prints[1], r.prints[0], 'the same mix and archive');
});
