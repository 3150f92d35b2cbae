// The instrument's layout walk in the real desktop window (WebKitGTK): at the window's minimum,
// default and a large size, every bench page, console drawer, the status line, the recovery
// offer, each lens and OBSERVE's bar, with a field staged (its ribbon) and without. A failing
// state is held in the window and its screenshot kept in test-output/layout/.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';
import { REPO_ROOT } from '../support/static-server.js';

const OUT = path.join(REPO_ROOT, 'test-output/layout');
const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');
const xdo = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 10000 }).trim();
const windowId = () => xdo('search', '--onlyvisible', '--name', '^ULMA').split('\n').filter(Boolean).at(-1);

// Gives the window each size the probe asks for and photographs the state it holds on failure.
function driver(shots) {
  return (line) => {
    const size = /^layout: size (\d+)x(\d+)$/.exec(line);
    if (size) xdo('windowsize', '--sync', windowId(), size[1], size[2]);
    const hold = /^layout: hold (.+)$/.exec(line);
    if (hold) {
      fs.mkdirSync(OUT, { recursive: true });
      const file = path.join(OUT, `window-${hold[1].replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
      execFileSync('import', ['-window', windowId(), file], { timeout: 30000 });
      shots.push(file);
    }
  };
}

for (const [query, sizes] of [['path=create&session=cf-orage', '1100x660,1440x900,1920x1080'], ['path=create', '1100x660,1440x900']]) {
  test(`the desktop window's layout holds (${query}) at ${sizes}`, { skip: SKIP, timeout: 600000 }, async () => {
    const shots = [];
    const run = await runInWindow({
      page: `/index.html?${query}&sizes=${sizes}`, probe: '/__selftest/layout-probe.js', timeoutMs: 540000, onLine: driver(shots),
    });
    assert.equal(run.error, null, `${run.error}\nscreenshots: ${shots.join(', ') || 'none'}\n${run.stderr}`);
    assert.ok(run.result.visited.length >= sizes.split(',').length * 24, run.result.visited.join(' · '));
  });
}
