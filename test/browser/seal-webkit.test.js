// The desktop's own web view (WebKitGTK): the plate key pair survives a restart of the view
// with the same data folder and stays out of local storage, and offline renders repeat
// sample for sample.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { verifyPlate } from '../../web/src/seal/plate.js';
import { PYTHON, requireWebKitGtk } from '../support/webkit-gtk.js';

before(requireWebKitGtk);

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

function inWebKit(dataDir, body) {
  const out = execFileSync(path.join(root, 'scripts/xvfb-run.sh'), [PYTHON, path.join(here, 'seal-webkit.py'), dataDir, root], {
    input: body, encoding: 'utf8', timeout: 180000, stdio: ['pipe', 'pipe', 'ignore'],
  });
  const line = out.trim().split('\n').pop();
  return JSON.parse(line);
}

const FILE_PLATE = `
  const { filePlate, verifyPlate } = await import('/web/src/seal/plate.js');
  const plate = await filePlate({ v: 2, voices: [], name: 'Bureau · été' });
  return JSON.stringify({ plate, ok: await verifyPlate(plate), storage: Object.keys(localStorage), secure: isSecureContext });
`;

test('WebKitGTK: the plate key pair persists across restarts and plates verify in node', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-webkit-'));
  try {
    const first = inWebKit(dir, FILE_PLATE);
    const second = inWebKit(dir, FILE_PLATE);
    assert.equal(first.secure, true);
    assert.equal(first.ok, true);
    assert.deepEqual(first.storage, []);
    assert.equal(first.plate.algorithm, 'Ed25519');
    assert.deepEqual(second.plate.publicKey, first.plate.publicKey);
    return Promise.all([verifyPlate(first.plate), verifyPlate(second.plate)]).then((r) => assert.deepEqual(r, [true, true]));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('WebKitGTK: the mix and the stems render the same samples twice', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-webkit-render-'));
  try {
    const r = inWebKit(dir, `
      const { renderMix, renderStems } = await import('/web/src/render/renderer.js');
      const rec = { v: 2, voices: [{ on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 }], suite: { id: 'nappe-1', clock: 'bpm' }, bpm: 180, complexity: 3, chamber: 0.6 };
      const diff = (a, b) => { let n = 0; for (let c = 0; c < 2; c++) { const x = a.getChannelData(c), y = b.getChannelData(c); for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) n++; } return n; };
      const [m1, m2] = [await renderMix(rec), await renderMix(rec)];
      const [s1, s2] = [await renderStems(rec), await renderStems(rec)];
      let energy = 0; for (const x of m1.getChannelData(0)) energy += x * x;
      return JSON.stringify({ frames: m1.length, mix: diff(m1, m2), stems: Object.keys(s1).map((k) => diff(s1[k], s2[k])), energy });
    `);
    assert.equal(r.frames, 8 * 44100);
    assert.equal(r.mix, 0);
    assert.deepEqual(r.stems, [0, 0, 0, 0, 0]);
    assert.ok(r.energy > 1);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('WebKitGTK: the chamber convolves in a worker, with the samples the page would compute', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-webkit-worker-'));
  try {
    const r = inWebKit(dir, `
      const { workerConvolveCheck } = await import('/test/support/worker-convolve.js');
      return JSON.stringify(await workerConvolveCheck());
    `);
    assert.deepEqual(r, { offPage: 1, differ: 0, frames: 50000 });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
