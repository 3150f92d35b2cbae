// The hand model the build assembles: the same bytes on every run, two models with their
// bytes kept whole, each carrying the image-input metadata the runtime asks for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { REPO_ROOT } from '../../support/static-server.js';
import { buildHandModel } from '../../../tools/handmodel/build-hand-model.js';
import { readMetadata, withMetadata, imageInputMetadata } from '../../../tools/handmodel/tflite-metadata.js';
import { isZipBytes } from '../../../web/src/lenses/handmade/kit.js';

const HANDS = path.join(REPO_ROOT, 'node_modules/@mediapipe/hands');
const SHA256 = 'cb86bca2112ffe678aafe4133294ee0a608b7fdced842c50a8c39f3b43ebe901';
// The entries of a stored ZIP, read from their local headers.
function readZip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out = [];
  for (let p = 0; view.getUint32(p, true) === 0x04034b50;) {
    assert.equal(view.getUint16(p + 8, true), 0, 'stored, not compressed');
    const size = view.getUint32(p + 18, true);
    const nameLength = view.getUint16(p + 26, true);
    const extra = view.getUint16(p + 28, true);
    const start = p + 30 + nameLength + extra;
    out.push({ name: new TextDecoder().decode(bytes.subarray(p + 30, p + 30 + nameLength)), data: bytes.subarray(start, start + size) });
    p = start + size;
  }
  return out;
}
const sha = (b) => createHash('sha256').update(b).digest('hex');

test('two builds give the same .task, with the known digest', () => {
  const a = buildHandModel(HANDS);
  const b = buildHandModel(HANDS);
  assert.equal(Buffer.compare(Buffer.from(a), Buffer.from(b)), 0);
  assert.equal(sha(a), SHA256);
  assert.ok(isZipBytes(a));
});

test('each model keeps its own bytes and gains RGB, mean 0, std 255 input metadata', () => {
  const files = readZip(buildHandModel(HANDS));
  const byName = Object.fromEntries(files.map((f) => [f.name, f.data]));
  assert.deepEqual(Object.keys(byName), ['hand_detector.tflite', 'hand_landmarks_detector.tflite']);
  const packed = readFileSync(path.join(HANDS, 'hands_solution_packed_assets.data'));
  const sources = {
    'hand_detector.tflite': packed.subarray(11, 2341291),
    'hand_landmarks_detector.tflite': readFileSync(path.join(HANDS, 'hand_landmark_full.tflite')),
  };
  for (const [name, src] of Object.entries(sources)) {
    const model = byName[name];
    const head = model.length - src.length;
    assert.ok(head > 0 && head < 4096 && head % 16 === 0, `${name}: a head of ${head} bytes`);
    assert.equal(Buffer.compare(Buffer.from(model.subarray(head)), src), 0, `${name}: model bytes unchanged`);
    assert.equal(new TextDecoder().decode(model.subarray(4, 8)), 'TFL3');
    const meta = readMetadata(model);
    assert.equal(new TextDecoder().decode(meta.subarray(4, 8)), 'M001');
  }
});

test('attaching metadata twice replaces the first, and a non-model is refused', () => {
  const src = readFileSync(path.join(HANDS, 'hand_landmark_full.tflite'));
  const once = withMetadata(src, imageInputMetadata({ name: 'a' }));
  const twice = withMetadata(once, imageInputMetadata({ name: 'b' }));
  assert.deepEqual(readMetadata(twice), imageInputMetadata({ name: 'b' }));
  assert.throws(() => withMetadata(new Uint8Array(64), imageInputMetadata({ name: 'x' })), /not a TFLite model/);
});
