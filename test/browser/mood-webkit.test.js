// MOOD's room in the desktop's own web view (WebKitGTK), which closes the space's feedback
// cycles its own way: a looped material settles at the handles' extremes and a released
// impulse rings out, as in Chromium.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { PYTHON, requireWebKitGtk } from '../support/webkit-gtk.js';

before(requireWebKitGtk);

const BODY = `
  const { renderRoom, materialWav, extremeRooms } = await import('/test/support/mood-render.js');
  const loop = materialWav({ seconds: 3 });
  const click = materialWav({ seconds: 4, at: 0.5, burst: 0.005, tone: false });
  const settle = [];
  const tails = [];
  for (const room of await extremeRooms()) {
    const [b, w] = room.handles;
    for (const brightness of [b.min, b.max]) {
      for (const wind of [w.min, w.max]) {
        const r = await renderRoom(room, { seconds: 21, material: loop, handles: { brightness, wind }, route: 'ring' });
        const level = (from, to) => Math.sqrt(r.rms.slice(from, to).reduce((s, x) => s + x * x, 0) / (to - from));
        settle.push({ room: room.id, brightness, wind, middle: level(9, 12), end: level(18, 21) });
      }
      const t = await renderRoom(room, { seconds: 10, material: click, handles: { brightness }, route: 'place' }, (mood, at) => at(1.5, () => mood.stopMaterial()));
      tails.push({ room: room.id, brightness, rms: t.rms });
    }
  }
  return JSON.stringify({ settle, tails });
`;

test('WebKitGTK: the room settles at every handle extreme and rings out once released', { timeout: 240000 }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-webkit-mood-'));
  try {
    const out = execFileSync(path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), [PYTHON, path.join(REPO_ROOT, 'test/browser/seal-webkit.py'), dir, REPO_ROOT], {
      input: BODY, encoding: 'utf8', timeout: 220000, stdio: ['pipe', 'pipe', 'ignore'],
    });
    const { settle, tails } = JSON.parse(out.trim().split('\n').pop());
    assert.equal(settle.length, 8);
    for (const r of settle) assert.ok(r.middle > 1e-5 && r.end <= r.middle * 1.01, JSON.stringify(r));
    for (const r of tails) {
      const tail = r.rms.slice(2);
      for (let i = 1; i < tail.length; i++) assert.ok(tail[i] < tail[i - 1] || tail[i] === 0, JSON.stringify(r));
      assert.ok(tail.at(-1) < r.rms[0] * 1e-4, JSON.stringify(r));
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
