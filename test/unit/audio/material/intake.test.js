import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { PlacementRefused, PLACEMENT_SAMPLE_LIMIT, sizeRefusal, lengthRefusal } from '../../../../web/src/audio/material/placement.js';
import { placeRecording, DECODE_TIME_LIMIT_MS } from '../../../../web/src/audio/material/intake.js';
import { FakeAudioContext, FakeAudioBuffer } from '../../../support/fake-audio-context.js';
import * as make from '../../../support/recording-bytes.js';

function tone(frames, channels = 2, rate = 48000) {
  const b = new FakeAudioBuffer(channels, frames, rate);
  for (let c = 0; c < channels; c++) b.getChannelData(c).set(Float32Array.from({ length: frames }, (_, i) => 0.5 * Math.sin(i / 7)));
  return b;
}

// An engine whose platform decoder answers with `answer()` and counts its calls.
function rig(answer) {
  const ctx = new FakeAudioContext();
  const seen = { decodes: 0 };
  ctx.decodeAudioData = () => { seen.decodes += 1; return answer(); };
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  return { engine, ctx, seen };
}

// A clock the test moves by hand.
function clock() {
  const due = new Map();
  let id = 0;
  return {
    setTimeout: (fn, ms) => { due.set(++id, { fn, ms }); return id; },
    clearTimeout: (t) => due.delete(t),
    runAll: () => { for (const [t, { fn }] of [...due]) { due.delete(t); fn(); } },
    pending: () => due.size,
  };
}

test('the refusals asked before a decode, and their words', () => {
  assert.equal(sizeRefusal(0), 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE');
  assert.equal(sizeRefusal(12), 'NOT PLACED · FILE TOO SHORT TO HOLD A RECORDING: 12 BYTES');
  assert.equal(sizeRefusal(45), null, 'a WAV header and one frame');
  const cases = [
    // A 64 MB 16-bit WAV at 44.1 kHz on a 48 kHz page still fits.
    ['bed', { rate: 44100, channels: 2, frames: 16e6 }, 48000, null],
    ['bed', { rate: 48000, channels: 1, frames: 48000 * 1200 }, 48000, 'NOT PLACED · TOO LONG TO HOLD: 20:00 MIN IN 1 CHANNEL, THE LIMIT IS 12:30 MIN'],
    ['wave', { rate: 44100, channels: 2, frames: 44100 * 3600 }, 44100, 'NOT PLACED · TOO LONG TO HOLD: 60:00 MIN IN 2 CHANNELS, THE LIMIT IS 6:48 MIN'],
    // Over the limit by a fraction of a second: the length never reads as the limit.
    ['bed', { rate: 48000, channels: 2, frames: PLACEMENT_SAMPLE_LIMIT / 2 + 4800 }, 48000, 'NOT PLACED · TOO LONG TO HOLD: 6:16 MIN IN 2 CHANNELS, THE LIMIT IS 6:15 MIN'],
    // A low rate decodes to more frames at the page's rate.
    ['chamber', { rate: 8000, channels: 1, frames: 8000 * 800 }, 48000, 'NOT PLACED · TOO LONG TO HOLD: 13:20 MIN IN 1 CHANNEL, THE LIMIT IS 12:30 MIN'],
    ['bed', { rate: 44100, channels: 2, frames: 0 }, 48000, 'NOT PLACED · TOO SHORT TO LOOP AS LAYER: 0 FRAMES, AT LEAST 0.5 s'],
    ['chamber', { rate: 48000, channels: 2, frames: 4800 }, 48000, null],
  ];
  for (const [kind, length, rate, want] of cases) assert.equal(lengthRefusal(kind, length, rate), want, JSON.stringify(length));
});

test('an empty, too short or too long recording is refused before anything decodes or the graph is built', async () => {
  const { engine, seen } = rig(async () => tone(48000));
  const cases = [
    [new ArrayBuffer(0), /^NOT PLACED · EMPTY FILE/],
    [new ArrayBuffer(3), /^NOT PLACED · FILE TOO SHORT TO HOLD A RECORDING: 3 BYTES$/],
    [make.wav({ frames: 1 }), /^NOT PLACED · TOO SHORT TO LOOP AS LAYER: 1 FRAME/],
    [make.flac({ rate: 48000, channels: 1, total: 48000 * 2400 }), /^NOT PLACED · TOO LONG TO HOLD: 40:00 MIN IN 1 CHANNEL/],
    [make.mp3({ frames: 2, xing: true }).slice(0, 2000), /^NOT PLACED · TOO SHORT TO LOOP AS LAYER: 52 ms/],
  ];
  for (const [bytes, line] of cases) {
    await assert.rejects(placeRecording(engine, 'bed', bytes, 'x'), (e) => e instanceof PlacementRefused && line.test(e.message), String(line));
  }
  assert.equal(seen.decodes, 0);
  assert.equal(engine.nodes, null);
});

test('a decode past its time limit fails with a line, and its late answer places nothing', async () => {
  let answer;
  const { engine, seen } = rig(() => new Promise((resolve) => { answer = resolve; }));
  const timers = clock();
  const stalled = placeRecording(engine, 'bed', new Uint8Array(4000).buffer, 'stall', { timers });
  await new Promise((r) => setImmediate(r));
  assert.equal(seen.decodes, 1);
  timers.runAll();
  await assert.rejects(stalled, (e) => e instanceof PlacementRefused && e.message === `NOT PLACED · THE RECORDING DID NOT DECODE WITHIN ${DECODE_TIME_LIMIT_MS / 1000} s`);
  answer(tone(48000));
  await new Promise((r) => setImmediate(r));
  assert.equal(engine.bedActive, false, 'the late answer is forgotten');
  // The next decode that answers is placed, and its timer is cleared.
  const next = rig(async () => tone(48000));
  await placeRecording(next.engine, 'bed', new Uint8Array(4000).buffer, 'ok', { timers });
  assert.deepEqual([next.engine.bedActive, next.engine.bedName, timers.pending()], [true, 'ok', 0]);
});

test('a recording whose container names no length is bounded once decoded; one within it is placed as each kind', async () => {
  const huge = { length: PLACEMENT_SAMPLE_LIMIT, numberOfChannels: 2, sampleRate: 48000, getChannelData: () => { throw new Error('never read'); } };
  const { engine } = rig(async () => huge);
  await assert.rejects(placeRecording(engine, 'bed', new Uint8Array(4000).buffer, 'live.webm'), { message: 'NOT PLACED · TOO LONG TO HOLD: 12:30 MIN IN 2 CHANNELS, THE LIMIT IS 6:15 MIN' });
  assert.equal(engine.bedActive, false);
  const ok = rig(async () => tone(48000));
  await placeRecording(ok.engine, 'chamber', new Uint8Array(4000).buffer, 'room');
  assert.equal(ok.engine.chamberIR, 'custom');
  await placeRecording(ok.engine, 'bed', make.flac({ rate: 48000, channels: 2, total: 48000 }).buffer, 'ten.flac');
  assert.deepEqual([ok.engine.bedActive, ok.engine.bedName], [true, 'ten.flac']);
});
