// Our archive and WAV files, read by other programs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { encodeWav } from '../../../web/src/util/wav.js';
import { makeZip } from '../../../web/src/util/zip.js';
import { checkArchiveWithPeers } from './peers.js';

function tone(channels, frames, rate, hz) {
  const data = Array.from({ length: channels }, (_, c) => Float32Array.from({ length: frames }, (_, i) => 0.5 * Math.sin(2 * Math.PI * hz * (i / rate) + c)));
  return { numberOfChannels: channels, sampleRate: rate, length: frames, getChannelData: (c) => data[c] };
}

test('an archive of WAV takes passes unzip -t, zipfile, wave and soxi', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-zip-'));
  try {
    const files = [
      { name: 'mix.wav', data: encodeWav(tone(2, 4410, 44100, 220)) },
      { name: 'stems/field.wav', data: encodeWav(tone(2, 4410, 44100, 330)) },
      { name: 'stems/mono·é.wav', data: encodeWav(tone(1, 4800, 48000, 440)) },
      { name: 'plate.json', data: new TextEncoder().encode('{\n  "kind": "observation plate"\n}') },
    ];
    const zipPath = path.join(dir, 'a.zip');
    fs.writeFileSync(zipPath, makeZip(files));
    const report = checkArchiveWithPeers(zipPath, { rate: 44100, wavNames: ['mix.wav', 'stems/field.wav'] });
    assert.deepEqual(report.names, files.map((f) => f.name));
    assert.deepEqual(report.info['mix.wav'], [44100, 16, 2, 4410]);
    assert.deepEqual(report.info['stems/mono·é.wav'], [48000, 16, 1, 4800]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
