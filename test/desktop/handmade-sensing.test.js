// HANDMADE in the real window with a hand in view: the window under Xvfb has no camera, so the
// probe's camera is a canvas stream of the kit's fixture hand; the lens's own path does the rest.
// The hand is found by the worker (WebGL in a worker is the host's to allow), reaches the grammar
// and the engine, and the page's own thread never loads the runtime or the model.
import test from 'node:test';
import assert from 'node:assert/strict';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';

const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

test('the window senses a hand in the worker, and the grammar and the engine follow it', { skip: SKIP, timeout: 400000 }, async () => {
  const run = await runInWindow({ page: '/index.html?path=create', probe: '/__selftest/handmade-sensing.js', timeoutMs: 360000 });
  assert.equal(run.error, null, `${run.error}\n${run.lines.slice(-20).join('\n')}`);
  const r = run.result;
  assert.equal(r.status, 'OBSERVING');
  assert.equal(r.thread, 'worker');
  assert.equal(r.pageLoaderScripts, 0, 'the runtime\'s loader never came into the page');
  assert.ok(r.samples >= 60 && r.handInGrammar === 1, JSON.stringify(r));
  // The fixture's palm, mirrored as the operator sees it: left of centre, a little low.
  assert.ok(Math.abs(r.palm.sx - 0.45) < 0.08 && Math.abs(r.palm.py - 0.6) < 0.08, JSON.stringify(r.palm));
  assert.match(r.readout, /^READY \d+% — FIELD HOLDS — ENTER A STATION$/);
  // Shift+1 entered APERTURE, and the engine's filter holds the iris the hand gives.
  assert.equal(r.played.station, 'aperture');
  assert.equal(r.played.cutoff, r.played.iris);
  assert.ok(Number.isFinite(r.played.cutoff) && r.played.cutoff !== 2600, JSON.stringify(r.played));
});
