// The instrument's masthead in the real window under Xvfb: the ink of the readouts and of the
// wordmark sits centred in the 48 px strip (WebKitGTK sizes the strip from its own height, not
// from the flex basis alone). Measured on a screenshot of the window, row by row.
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
const STATE_WAIT = 60000;
const STRIP = 48;
const { xdo } = xdoOn();

const until = (what, fn, timeout = STATE_WAIT) => waitUntil(what, fn, timeout, 250);

/** The rows 0..STRIP-1 of a region that hold ink: pixels well apart from the strip's ground. */
export function inkRows(file, { x, width }) {
  const txt = execFileSync('convert', [file, '-crop', `${width}x${STRIP - 1}+${x}+0`, '+repage', '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const px = [];
  for (const line of txt.split('\n')) {
    const m = /^(\d+),(\d+):\s*\((\d+),(\d+),(\d+)/.exec(line);
    if (m) px.push({ y: Number(m[2]), v: Number(m[3]) + Number(m[4]) + Number(m[5]) });
  }
  const sorted = px.map((p) => p.v).sort((a, b) => a - b);
  const ground = sorted[Math.floor(sorted.length / 2)];
  const rows = new Set(px.filter((p) => Math.abs(p.v - ground) > 90).map((p) => p.y));
  return [...rows].sort((a, b) => a - b);
}

test('the masthead\'s readouts and wordmark are centred in the 48 px strip of the window', { skip: !ready && 'no test build or no display', timeout: 240000 }, async () => {
  const { child, home, exited } = startProbeWindow(EXE, { page: '/index.html?path=create', probe: '/__selftest/page-probe.js', prefix: 'ulma-masthead-', wait: STATE_WAIT });
  try {
    await child.waitFor('booted');
    await child.waitFor('engage', 'STANDBY');
    const win = await until('the window', () => {
      try { return xdo('search', '--onlyvisible', '--name', '^ULMA Studio$').split('\n').filter(Boolean).at(-1); } catch { return null; }
    });
    const shots = process.env.ULMA_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-shots-'));
    const shot = path.join(shots, 'ulma-desktop-masthead.png');
    // The readouts' text is drawn once the fonts have loaded: a shot until the ink is there.
    let readouts = [];
    await until('the readouts\' ink', () => {
      execFileSync('import', ['-window', win, shot]);
      readouts = inkRows(shot, { x: 420, width: 600 });
      return readouts.length > 12;
    });
    const wordmark = inkRows(shot, { x: 14, width: 96 });
    for (const [name, rows] of [['readouts', readouts], ['wordmark', wordmark]]) {
      assert.ok(rows.length > 4, `${name}: ink rows ${rows}`);
      const top = rows[0];
      const bottom = STRIP - 1 - rows.at(-1);
      assert.ok(Math.abs(top - bottom) <= 3, `${name}: ink runs rows ${top}–${rows.at(-1)} of the ${STRIP} px strip (${top} px above, ${bottom} below)`);
    }
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
    await exited;
    fs.rmSync(home, { recursive: true, force: true });
  }
});
