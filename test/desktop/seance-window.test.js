// The séance desk in the real desktop window, which has no camera under Xvfb: READ ROOM and
// ADAPTIVE say that no camera was found, not that it was refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { eachLine } from '../support/lines.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const exe = path.join(process.env.ULMA_BUILD || path.join(root, 'build'), 'host', 'ulma-selftest');

test('the window without a camera: READ ROOM and ADAPTIVE say no camera was found', { timeout: 240000 }, async (t) => {
  if (!fs.existsSync(exe) || !process.env.DISPLAY) return t.skip('no test build or no display');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-seance-'));
  const child = spawn(exe, [], {
    env: {
      ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_CACHE_HOME: path.join(home, 'cache'), WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1',
      DBUS_SESSION_BUS_ADDRESS: 'disabled:', ULMA_SELFTEST_PAGE: '/index.html?path=create', ULMA_SELFTEST_PROBE: '/__selftest/seance-probe.js',
    },
    cwd: home, stdio: ['ignore', 'pipe', 'ignore'], detached: true,
  });
  try {
    const line = await new Promise((resolve, reject) => {
      child.on('exit', (code) => reject(new Error(`the window exited (${code}) before reporting`)));
      eachLine(child.stdout, (l) => { if (l.startsWith('seance: ')) resolve(l.slice(8)); });
    });
    const r = JSON.parse(line);
    assert.equal(r.ok, true, line);
    if (r.cameras > 0) return t.skip('this machine has a camera');
    assert.equal(r.read, 'NO CAMERA FOUND — the séance will run on the neutral vector', line);
    assert.equal(r.tip, 'no camera found — sensing from the field only', line);
    assert.equal(r.mode, 'adaptive', 'the mode is not changed by a missing camera');
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    fs.rmSync(home, { recursive: true, force: true });
  }
});
