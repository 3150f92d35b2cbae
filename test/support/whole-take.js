// What a take caught by a block tap on a starved page must show (see
// host/tests/selftest/tap-starve.js), in Chromium and in the desktop window alike.
import assert from 'node:assert/strict';

/** The checks a starved take must pass, here and in the desktop window. */
export function assertWholeTake(r, opened) {
  assert.equal(r.kindAtOpen, opened === 'loaded' ? 'worklet' : 'script');
  assert.equal(r.kind, 'worklet');
  assert.ok(r.busy > 0.2, `the audio clock ran on through the busy spell: ${r.busy} s`);
  assert.equal(r.length, r.frames);
  assert.equal(r.frames, r.blocks * 4096, 'whole blocks');
  assert.equal(r.jumps, 0, `the counter steps by one frame throughout (first jump at frame ${r.firstJump} of ${r.frames})`);
  // Where the take begins is the context time the tap opened at, as closely as the page's
  // clock tells it (it moves a platform callback at a time).
  assert.ok(Math.abs(r.offset) <= 1024, `the take's first frame is ${r.offset} frames from where the tap opened`);
  assert.ok(r.frames <= r.nowFrames + 128, `no more frames than audio time: ${r.frames} of ${r.nowFrames}`);
  assert.ok(r.peak > 0.45 && r.residual < 0.01, `the tone runs on without a break: peak ${r.peak}, recurrence residual ${r.residual}`);
}
