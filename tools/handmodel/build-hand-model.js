// Assembles hand_landmarker.task for the hand-landmark runtime from the models inside the npm
// package @mediapipe/hands: the full palm detector (packed in its assets file; the loader
// script lists each file's byte range) and the full landmark model, each given image-input
// metadata, stored uncompressed in one ZIP. The same inputs give the same bytes every time.
// Usage: node tools/handmodel/build-hand-model.js <hands package folder> <out .task>
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { makeZip } from '../../web/src/util/zip.js';
import { imageInputMetadata, withMetadata } from './tflite-metadata.js';

const PALM = '/third_party/mediapipe/modules/palm_detection/palm_detection_full.tflite';

/** The byte range of `file` in the packed assets, as the loader script lists it. */
export function packedRange(loaderText, file) {
  const m = /loadPackage\((\{"files":.*?\})\);?\s*$/m.exec(loaderText);
  if (!m) throw new Error('build-hand-model: the loader script lists no packed files');
  const entry = JSON.parse(m[1]).files.find((f) => f.filename === file);
  if (!entry) throw new Error(`build-hand-model: ${file} is not in the packed assets`);
  return [entry.start, entry.end];
}

export function buildHandModel(handsDir) {
  const loader = readFileSync(join(handsDir, 'hands_solution_packed_assets_loader.js'), 'utf8');
  const [start, end] = packedRange(loader, PALM);
  const packed = readFileSync(join(handsDir, 'hands_solution_packed_assets.data'));
  if (packed.length < end) throw new Error('build-hand-model: the packed assets are shorter than listed');
  const palm = new Uint8Array(packed.subarray(start, end));
  const landmarks = new Uint8Array(readFileSync(join(handsDir, 'hand_landmark_full.tflite')));
  return makeZip([
    { name: 'hand_detector.tflite', data: withMetadata(palm, imageInputMetadata({ name: 'palm_detection_full' })) },
    { name: 'hand_landmarks_detector.tflite', data: withMetadata(landmarks, imageInputMetadata({ name: 'hand_landmark_full' })) },
  ]);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [handsDir, out] = process.argv.slice(2);
  if (!handsDir || !out) {
    console.error('usage: build-hand-model.js <hands package folder> <out .task>');
    process.exit(2);
  }
  const bytes = buildHandModel(handsDir);
  let same = false;
  try {
    same = Buffer.compare(readFileSync(out), Buffer.from(bytes)) === 0;
  } catch {}
  if (!same) {
    writeFileSync(`${out}.tmp`, bytes);
    renameSync(`${out}.tmp`, out);
  }
}
