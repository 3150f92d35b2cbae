// What a take caught by a block tap on a starved page must show (see
// host/tests/selftest/tap-starve.js), in Chromium and in the desktop window alike.
import assert from 'node:assert/strict';

const COUNTER_END = (1 << 21) - 1;

/**
 * What a jump of the counter in a take says about its cause, from the frames around the first:
 * frames lost or repeated by whole blocks (the page's half of the tap), silence where the counter
 * should run (the processor counted before its inputs were in: the page was held up past its
 * wait for them), or the counter's own end (the run outlasted its 2^21 frames, a fault of the
 * measure on a slow machine, not of the tap).
 */
export function whyJumped(r) {
  // `around` holds the counter from three frames before the jump (fewer near the take's start).
  const k = Math.min(3, r.firstJump);
  if (!(r.jumps > 0) || !Array.isArray(r.around) || !(k >= 1) || r.around.length <= k) return '';
  const before = r.around[k - 1];
  const after = r.around[k];
  const step = Math.round(after - before);
  const at = `frame ${r.firstJump} of ${r.frames} (${r.firstJump % 4096} into its block), counter ${before} → ${after}`;
  if (before >= COUNTER_END - 1 && after === 0) return `${at}: the counter ran out, the run outlasted it`;
  if (before === 0 || after === 0) return `${at}: silence in the take, the processor counted before its inputs were wired in`;
  return `${at}: ${step > 1 ? `${step - 1} frames lost` : `${1 - step} frames repeated`}${r.firstJump % 4096 === 0 ? ' at a block edge, on the page side of the tap' : ' inside a block, on the audio thread'}`;
}

/** The checks a starved take must pass, here and in the desktop window. */
export function assertWholeTake(r, opened) {
  assert.equal(r.kindAtOpen, opened === 'loaded' ? 'worklet' : 'script');
  assert.equal(r.kind, 'worklet');
  assert.ok(r.busy > 0.2, `the audio clock ran on through the busy spell: ${r.busy} s`);
  assert.equal(r.length, r.frames);
  assert.equal(r.frames, r.blocks * 4096, 'whole blocks');
  assert.equal(r.jumps, 0, `the counter steps by one frame throughout: ${r.jumps} jumps, the first at ${whyJumped(r)}`);
  // Where the take begins is the context time the tap opened at, as closely as the page's
  // clock tells it (it moves a platform callback at a time).
  assert.ok(Math.abs(r.offset) <= 1024, `the take's first frame is ${r.offset} frames from where the tap opened`);
  assert.ok(r.frames <= r.nowFrames + 128, `no more frames than audio time: ${r.frames} of ${r.nowFrames}`);
  assert.ok(r.peak > 0.45 && r.residual < 0.01, `the tone runs on without a break: peak ${r.peak}, recurrence residual ${r.residual}`);
}
