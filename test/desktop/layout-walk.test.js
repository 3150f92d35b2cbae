// The instrument's layout walk in the real desktop window (WebKitGTK): from the window's minimum
// to a large size, at one and at two device pixels a CSS pixel, every bench page unfolded and
// scrolled through, the depth rows, every console drawer, the status line, the recovery offer,
// each lens while the field sounds and OBSERVE's bar over each lens, with a field staged (its
// ribbon) and without. A failing state is held in the window and its screenshot kept in
// test-output/layout/.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';
import { REPO_ROOT } from '../support/static-server.js';
import { startDisplay, xdoOn } from '../support/desktop-session.js';

const OUT = path.join(REPO_ROOT, 'test-output/layout');
const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

// Gives the window each size the probe asks for (in CSS pixels, so `scale` device pixels each)
// and photographs the state it holds on failure.
function driver(shots, { display = process.env.DISPLAY, scale = 1 } = {}) {
  const env = { ...process.env, DISPLAY: display };
  const { xdo, windowId } = xdoOn(env);
  return (line) => {
    const size = /^layout: size (\d+)x(\d+)$/.exec(line);
    if (size) xdo('windowsize', '--sync', windowId(), String(size[1] * scale), String(size[2] * scale));
    const hold = /^layout: hold (.+)$/.exec(line);
    if (hold) {
      fs.mkdirSync(OUT, { recursive: true });
      const file = path.join(OUT, `window@${scale}-${hold[1].replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
      execFileSync('import', ['-window', windowId(), file], { timeout: 30000, env });
      shots.push(file);
    }
  };
}

async function walk(query, sizes, { scale = 1, display } = {}) {
  const shots = [];
  const env = scale === 1 ? {} : { GDK_SCALE: String(scale), DISPLAY: display };
  const run = await runInWindow({
    page: `/index.html?${query}&sizes=${sizes}`, probe: '/__selftest/layout-probe.js', timeoutMs: 840000,
    onLine: driver(shots, { display, scale }), env,
  });
  assert.equal(run.error, null, `${run.error}\nscreenshots: ${shots.join(', ') || 'none'}\n${run.stderr}`);
  assert.ok(run.result.visited.length >= sizes.split(',').length * 30, run.result.visited.join(' · '));
  assert.equal(run.result.dpr, scale, 'device pixels a CSS pixel');
}

for (const [query, sizes] of [['path=create&session=cf-orage', '1100x660,1280x720,1440x900,1920x1080'], ['path=create', '1100x660,1440x900']]) {
  test(`the desktop window's layout holds (${query}) at ${sizes}`, { skip: SKIP, timeout: 900000 }, () => walk(query, sizes));
}

test("the desktop window's layout holds at two device pixels a CSS pixel (path=create) at 1100x660,1440x900", { skip: SKIP, timeout: 900000 }, async () => {
  // A screen of its own, large enough for the window's minimum at two device pixels a CSS pixel.
  const screen = await startDisplay({ screen: '3840x2400x24' });
  try {
    await walk('path=create', '1100x660,1440x900', { scale: 2, display: screen.display });
  } finally {
    screen.stop();
  }
});
