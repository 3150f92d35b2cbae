// The instrument page in the real desktop window under Xvfb: it boots, ENGAGE works, and a
// screenshot is kept. Runs only when the Studio executable has been built.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';

const EXE = path.join(process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build'), 'host', 'ulma-studio');
const ready = fs.existsSync(EXE) && Boolean(process.env.DISPLAY);
const SHOTS = process.env.ULMA_SHOTS || os.tmpdir();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10000 }).trim();

async function findWindow(deadline) {
  while (Date.now() < deadline) {
    try {
      const ids = xdo('search', '--onlyvisible', '--name', 'ULMA').split('\n').filter(Boolean);
      if (ids.length) return ids[ids.length - 1];
    } catch {}
    await sleep(250);
  }
  return null;
}

// Amber pixels (the engaged lamp and its glow) in the console's STATE cell.
function amberInState(file) {
  const txt = execFileSync('convert', [file, '-crop', '260x70+0+830', '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  let n = 0;
  for (const line of txt.split('\n')) {
    const m = /\((\d+),(\d+),(\d+)/.exec(line);
    if (!m) continue;
    const [r, g, b] = [Number(m[1]), Number(m[2]), Number(m[3])];
    if (Math.abs(r - 196) < 24 && Math.abs(g - 160) < 24 && Math.abs(b - 106) < 24) n++;
  }
  return n;
}

test('the desktop window boots the instrument and ENGAGE works', { skip: !ready && 'no built executable or no display', timeout: 90000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-desktop-'));
  const child = spawn(EXE, [], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  try {
    const win = await findWindow(Date.now() + 30000);
    assert.ok(win, `no window appeared\n${stderr}`);
    await sleep(4000);
    const geo = xdo('getwindowgeometry', win);
    assert.match(geo, /Geometry: 1440x900/);
    // First use: choose CREATE on the threshold (its third choice), then Space engages.
    // No window manager runs under Xvfb: focus the window directly.
    xdo('windowfocus', win);
    xdo('mousemove', '--window', win, '974', '488', 'click', '1');
    await sleep(800);
    const before = path.join(SHOTS, 'ulma-desktop-standby.png');
    execFileSync('import', ['-window', win, before]);
    xdo('key', '--window', win, 'space');
    await sleep(1500);
    const after = path.join(SHOTS, 'ulma-desktop-engaged.png');
    execFileSync('import', ['-window', win, after]);
    assert.ok(amberInState(after) > amberInState(before) + 8, 'the engaged lamp lights');
  } finally {
    child.kill('SIGTERM');
    await sleep(500);
    if (child.exitCode === null) child.kill('SIGKILL');
    fs.rmSync(home, { recursive: true, force: true });
  }
});
