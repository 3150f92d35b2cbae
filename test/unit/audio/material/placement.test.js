import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import {
  PLACEMENT_FILE_LIMIT_BYTES, PLACEMENT_MIN_SECONDS, PlacementRefused, sizeRefusal, soundRefusal, lengthText,
} from '../../../../web/src/audio/material/placement.js';
import { FakeAudioContext, FakeAudioBuffer } from '../../../support/fake-audio-context.js';

// A decoded recording of `frames` frames whose samples the test draws.
function recording(frames, sample = (i) => Math.sin(i / 7), rate = 48000) {
  const b = new FakeAudioBuffer(2, frames, rate);
  for (let c = 0; c < 2; c++) b.getChannelData(c).set(Float32Array.from({ length: frames }, (_, i) => sample(i)));
  return b;
}

// An engine whose platform decodes every file to `decoded`.
function rig(decoded) {
  const ctx = new FakeAudioContext();
  ctx.decodeAudioData = async () => decoded;
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  return { ctx, engine };
}

// What a placement could change: the bed, the room, the played wave, the graph itself.
const fieldOf = (engine) => JSON.stringify({
  bed: [engine.bedActive, engine.bedName, Boolean(engine._bed)],
  room: [engine.chamberIR, engine.nodes ? engine.ctx.nodesOf('convolver').map((c) => c.buffer) : null],
  sculpt: engine.sculpt,
});

test('the limits and their texts', () => {
  assert.equal(PLACEMENT_FILE_LIMIT_BYTES, 64e6);
  assert.deepEqual({ ...PLACEMENT_MIN_SECONDS }, { wave: 0.6, bed: 0.5, chamber: 0.1 });
  assert.equal(sizeRefusal(64e6), null);
  assert.equal(sizeRefusal(230.4e6), 'NOT PLACED · FILE TOO LARGE: 230.4 MB, THE LIMIT IS 64 MB');
  assert.equal(sizeRefusal(undefined), null);
  assert.deepEqual([lengthText(1, 48000), lengthText(0, 44100), lengthText(12000, 48000), lengthText(115200, 48000)], ['1 FRAME', '0 FRAMES', '250 ms', '2.40 s']);
  const one = recording(1);
  assert.equal(soundRefusal('bed', one), 'NOT PLACED · TOO SHORT TO LOOP AS LAYER: 1 FRAME, AT LEAST 0.5 s');
  assert.equal(soundRefusal('chamber', one), 'NOT PLACED · TOO SHORT TO USE AS SPACE: 1 FRAME, AT LEAST 0.1 s');
  assert.equal(soundRefusal('wave', one), 'NOT PLACED · TOO SHORT TO PLAY AS INSTRUMENT: 1 FRAME, AT LEAST 0.6 s');
  assert.equal(soundRefusal('bed', recording(24000)), null, 'half a second is a layer');
  assert.equal(soundRefusal('chamber', recording(4800)), null);
  const hush = recording(48000, () => 0);
  assert.equal(soundRefusal('bed', hush), 'NOT PLACED · SILENT, NOTHING TO LOOP AS LAYER');
  assert.equal(soundRefusal('chamber', hush), 'NOT PLACED · SILENT, NOTHING TO USE AS SPACE');
  assert.equal(soundRefusal('wave', hush), null, 'the fingerprint answers silence itself');
});

// A file of exactly the limit made at 48 kHz decodes a frame short on a 44.1 kHz page: it is
// placed. One refused reads a length below the limit, never the limit itself.
test('a length within one frame of the limit is placed, and a refused one reads short of it', () => {
  const cases = [
    ['bed', 22049, 44100, null],
    ['wave', 26459, 44100, null],
    ['chamber', 4409, 44100, null],
    ['bed', 22048, 44100, 'NOT PLACED · TOO SHORT TO LOOP AS LAYER: 499 ms, AT LEAST 0.5 s'],
    ['wave', 26458, 44100, 'NOT PLACED · TOO SHORT TO PLAY AS INSTRUMENT: 599 ms, AT LEAST 0.6 s'],
    ['chamber', 4798, 48000, 'NOT PLACED · TOO SHORT TO USE AS SPACE: 99 ms, AT LEAST 0.1 s'],
  ];
  for (const [kind, frames, rate, refusal] of cases) {
    assert.equal(soundRefusal(kind, recording(frames, (i) => Math.sin(i / 7), rate)), refusal, `${kind} of ${frames} frames at ${rate}`);
  }
  assert.equal(lengthText(47999, 48000), '999 ms');
  assert.equal(lengthText(95999, 48000), '1.99 s');
});

// The bed loops the buffer it is given, its ends faded to 0 in place: the seam is silent at
// both sides and no second whole copy of a long recording is made.
test("a bed's loop has the edge fade at its seam, written into the buffer it loops", () => {
  const { engine } = rig(null);
  engine.engage();
  const given = recording(48000, () => 0.5);
  engine.bedFromBuffer(given, 'file');
  const looped = engine._bed.buffer;
  assert.equal(looped, given, 'no copy');
  for (let c = 0; c < 2; c++) {
    const d = looped.getChannelData(c);
    assert.deepEqual([d[0], d[d.length - 1]], [0, 0], 'both ends of the seam are 0');
    assert.ok(d[1] < 0.01 && d[d.length - 2] < 0.01, `the seam's neighbours fade: ${d[1]}, ${d[d.length - 2]}`);
    assert.equal(d[24000], 0.5, 'the middle stays');
  }
});

test('a one-frame file is refused as layer, space and instrument, and the field stays as it was', async () => {
  const { engine } = rig(recording(1));
  engine.engage();
  const before = fieldOf(engine);
  for (const place of [() => engine.loadBed(new ArrayBuffer(48), 'one.wav'), () => engine.chamberFromRecording(new ArrayBuffer(48)), () => engine.waveFromRecording(new ArrayBuffer(48))]) {
    await assert.rejects(place(), (e) => e instanceof PlacementRefused && /^NOT PLACED · TOO SHORT TO /.test(e.message));
  }
  assert.throws(() => engine.bedFromBuffer(recording(100)), PlacementRefused);
  assert.throws(() => engine.chamberFromBuffer(recording(100, () => 0)), PlacementRefused);
  assert.equal(fieldOf(engine), before);
});

test('a file over the limit is refused before it is decoded or the graph is built', async () => {
  const { engine } = rig(recording(48000));
  let decoded = 0;
  const big = { byteLength: PLACEMENT_FILE_LIMIT_BYTES + 1 };
  engine._createContext = () => { decoded = -1; throw new Error('built'); };
  for (const place of [() => engine.loadBed(big), () => engine.chamberFromRecording(big), () => engine.waveFromRecording(big)]) {
    await assert.rejects(place(), (e) => e instanceof PlacementRefused && e.message === 'NOT PLACED · FILE TOO LARGE: 64.1 MB, THE LIMIT IS 64 MB');
  }
  assert.equal(decoded, 0);
  assert.equal(engine.nodes, null);
});

test('a recording that can serve is placed as before', async () => {
  const { engine } = rig(recording(48000));
  await engine.loadBed(new ArrayBuffer(48), 'ok.wav');
  assert.deepEqual([engine.bedActive, engine.bedName], [true, 'ok.wav']);
  await engine.chamberFromRecording(new ArrayBuffer(48));
  assert.equal(engine.chamberIR, 'custom');
});
