// Reads an archive of ours with other programs: unzip -t, Python's zipfile and wave, soxi.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function checkArchiveWithPeers(zipPath, { rate, wavNames }) {
  assert.match(execFileSync('unzip', ['-t', zipPath], { encoding: 'utf8' }), /No errors detected/);
  const py = `
import sys, zipfile, wave, io, json
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
out = {}
for info in z.infolist():
    if info.filename.endswith('.wav'):
        w = wave.open(io.BytesIO(z.read(info)))
        out[info.filename] = [w.getframerate(), w.getsampwidth() * 8, w.getnchannels(), w.getnframes()]
    else:
        out[info.filename] = len(z.read(info))
print(json.dumps({"names": z.namelist(), "info": out}))
`;
  const report = JSON.parse(execFileSync('python3', ['-c', py, zipPath], { encoding: 'utf8' }));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-peers-'));
  try {
    execFileSync('unzip', ['-q', zipPath, '-d', dir]);
    for (const name of wavNames) {
      assert.deepEqual(report.info[name].slice(0, 2), [rate, 16], name);
      const file = path.join(dir, name);
      assert.equal(execFileSync('soxi', ['-r', file], { encoding: 'utf8' }).trim(), String(rate), name);
      assert.equal(execFileSync('soxi', ['-b', file], { encoding: 'utf8' }).trim(), '16', name);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return report;
}
