// The HANDMADE drawing in the real desktop window (WebKitGTK): while a station plays the readout
// stands clear of the station strip and the page's caption, and every page of the codex plate
// stays inside the aperture, at the window's minimum and default sizes. Each state's picture of
// the aperture is kept in test-output/handmade/.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';
import { REPO_ROOT } from '../support/static-server.js';
import { xdoOn } from '../support/desktop-session.js';

const OUT = path.join(REPO_ROOT, 'test-output/handmade');
const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');
const { xdo, windowId } = xdoOn();

// Gives the window each size the probe asks for and keeps the aperture's picture of each state.
function driver(shots) {
  return (line) => {
    const size = /^handmade: size (\d+)x(\d+)$/.exec(line);
    if (size) xdo('windowsize', '--sync', windowId(), size[1], size[2]);
    const shot = /^handmade: shot (\S+) data:image\/png;base64,(.+)$/.exec(line);
    if (shot) {
      fs.mkdirSync(OUT, { recursive: true });
      const file = path.join(OUT, `window-${shot[1].replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
      fs.writeFileSync(file, Buffer.from(shot[2], 'base64'));
      shots.push(file);
    }
  };
}

test('in the window the HANDMADE readout keeps off the strip and the caption, and the codex fits the aperture', { skip: SKIP, timeout: 600000 }, async () => {
  const shots = [];
  const run = await runInWindow({ page: '/index.html?path=create&sizes=1100x660,1440x900', probe: '/__selftest/handmade-layout.js', timeoutMs: 540000, onLine: driver(shots) });
  assert.equal(run.error, null, `${run.error}\nscreenshots: ${shots.join(', ') || 'none'}\n${run.stderr}`);
  assert.equal(run.result.checked.filter((c) => c.endsWith('playing')).length, 2, run.result.checked.join(' · '));
  assert.ok(run.result.checked.some((c) => c.startsWith('1100x660 codex')) && run.result.checked.some((c) => c.startsWith('1440x900 codex')));
});
