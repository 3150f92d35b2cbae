// Recordings dropped on the instrument page in the real window: an empty one is refused in words
// before the platform decoder sees it (WebKit's never answers for one, and every later decode on
// that context then stalls), so a real recording dropped after it still becomes the bed.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { startProbeWindow } from '../support/desktop-session.js';

const EXE = path.join(process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build'), 'host', 'ulma-selftest');
const ready = fs.existsSync(EXE) && Boolean(process.env.DISPLAY);
const STATE_WAIT = 120000;

test('an empty recording is refused in words, and one dropped after it becomes the bed', { skip: !ready && 'no test build or no display', timeout: 300000 }, async () => {
  const { child, home, exited } = startProbeWindow(EXE, { page: '/index.html?path=create', probe: '/__selftest/drop-probe.js', prefix: 'ulma-desktop-', wait: STATE_WAIT });
  try {
    await child.waitFor('booted');
    await child.waitFor('status', 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE · empty.wav');
    await child.waitFor('placed', 'tone.wav');
    assert.equal(await exited, 0);
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    fs.rmSync(home, { recursive: true, force: true });
  }
});
