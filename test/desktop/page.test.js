// The instrument page in the real desktop window under Xvfb: it boots, ENGAGE works, and a
// screenshot is kept. The window is the test build's, showing the instrument page; a probe module
// inside it reports the states each step waits for. Runs only when the test build exists.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { startProbeWindow, until as waitUntil, xdoOn } from '../support/desktop-session.js';

const EXE = path.join(process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build'), 'host', 'ulma-selftest');
const ready = fs.existsSync(EXE) && Boolean(process.env.DISPLAY);
// A folder per run unless one is named: runs beside each other must not share a picture.
const shotsFolder = () => process.env.ULMA_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-shots-'));
const STATE_WAIT = 60000;
const { xdo } = xdoOn();

const until = (what, fn, timeout = STATE_WAIT) => waitUntil(what, fn, timeout, 250);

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

test('the desktop window boots the instrument and ENGAGE works', { skip: !ready && 'no test build or no display', timeout: 240000 }, async () => {
  const { child, home, exited } = startProbeWindow(EXE, { page: '/index.html', probe: '/__selftest/page-probe.js', prefix: 'ulma-desktop-', wait: STATE_WAIT });
  try {
    await child.waitFor('booted');
    const win = await until('the window', () => {
      try {
        const ids = xdo('search', '--onlyvisible', '--name', '^ULMA Studio$').split('\n').filter(Boolean);
        return ids.at(-1);
      } catch { return null; }
    });
    assert.match(xdo('getwindowgeometry', win), /Geometry: 1440x900/);
    // No window manager runs under Xvfb: the window gets the keyboard only when it is given it.
    xdo('windowfocus', '--sync', win);
    // First use: choose CREATE on the threshold (its third choice), then Space engages.
    await child.waitFor('threshold', 'shown');
    xdo('mousemove', '--window', win, '974', '488', 'click', '1');
    await child.waitFor('threshold', 'hidden');
    await child.waitFor('engage', 'STANDBY');
    await child.waitFor('keyboard', 'true');
    const shots = shotsFolder();
    const before = path.join(shots, 'ulma-desktop-standby.png');
    execFileSync('import', ['-window', win, before]);
    const standby = amberInState(before);
    xdo('key', '--window', win, 'space');
    await child.waitFor('engage', 'PLAYING');
    const after = path.join(shots, 'ulma-desktop-engaged.png');
    // The label is the page's state; the lamp is drawn by the next frames.
    await until('the engaged lamp lit', () => {
      execFileSync('import', ['-window', win, after]);
      return amberInState(after) > standby + 8;
    });
    // An arrow a focused depth row takes is the row's alone: AMPLITUDE steps, the carrier stays.
    const latest = (what) => child.lines.findLast((l) => l.startsWith(`${what} `)).split(' ').slice(1);
    const [bx, by] = latest('depth-button');
    xdo('mousemove', '--window', win, bx, by, 'click', '1');
    await until('the depth rows', () => latest('amplitude-row')[0] !== 'hidden');
    const [ax, ay, level] = latest('amplitude-row');
    const carrier = latest('carrier').join(' ');
    xdo('mousemove', '--window', win, ax, ay, 'click', '1');
    xdo('key', '--window', win, 'Up');
    const stepped = (Number(level) + 0.01).toFixed(2);
    await until(`AMPLITUDE at ${stepped}`, () => latest('amplitude-row')[2] === stepped);
    assert.equal(latest('carrier').join(' '), carrier, 'the carrier stays where it was');
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    await exited;
    // A web process may still be letting go of its files.
    fs.rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  }
});
