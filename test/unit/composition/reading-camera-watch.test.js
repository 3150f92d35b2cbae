import test from 'node:test';
import assert from 'node:assert/strict';
import { watchCamera } from '../../../web/src/composition/reading.js';

// A camera's track and video as the page sees them: events, a state, and frame callbacks the
// test delivers.
function camera() {
  const track = new EventTarget();
  track.readyState = 'live';
  track.muted = false;
  const stream = { getVideoTracks: () => [track], getTracks: () => [track] };
  let pending = null;
  const video = { requestVideoFrameCallback: (fn) => { pending = fn; return 1; }, cancelVideoFrameCallback: () => { pending = null; } };
  const frame = () => { const fn = pending; pending = null; if (fn) fn(); };
  return { track, stream, video, frame };
}

test('a camera is lost when its track ends, stays muted, or stops delivering frames; a short gap is not a loss', () => {
  const rows = [
    // [what, act, ms that pass, frames keep coming, the loss]
    ['an ended track', (c) => { c.track.readyState = 'ended'; }, 0, true, 'the camera ended'],
    ['an ended event', (c) => { c.track.dispatchEvent(new Event('ended')); }, 0, true, 'the camera ended'],
    ['muted for 4 s, frames or not', (c) => { c.track.dispatchEvent(new Event('mute')); }, 4000, true, 'the camera stopped delivering frames'],
    ['muted, then back', (c) => { c.track.dispatchEvent(new Event('mute')); c.track.dispatchEvent(new Event('unmute')); }, 4000, true, null],
    ['frames for 4 s', () => {}, 4000, true, null],
    ['no frame for 4 s', () => {}, 4000, false, 'the camera stopped delivering frames'],
    ['no frame for 3.9 s', () => {}, 3900, false, null],
  ];
  for (const [what, act, idle, frames, want] of rows) {
    const c = camera();
    let t = 0;
    const watch = watchCamera(c.stream, c.video, () => t);
    c.frame();
    assert.equal(watch.lost(), null, what);
    act(c);
    // Samples every 66 ms with no new frame, up to `idle` ms after the last one.
    let got = null;
    for (let s = 1; s <= 12; s += 1) {
      t = Math.max(t, (idle * s) / 12);
      if (frames) c.frame();
      got = watch.lost();
      if (got) break;
    }
    assert.equal(got, want, what);
    watch.stop();
  }
});

test('a page held up past the gap is not a lost camera: the frames it missed arrive before enough samples have passed', () => {
  const c = camera();
  let t = 0;
  const watch = watchCamera(c.stream, c.video, () => t);
  c.frame();
  watch.lost();
  t = 6000; // the loop stalled for 6 s
  assert.equal(watch.lost(), null);
  c.frame();
  assert.equal(watch.lost(), null);
  watch.stop();
});

test('a video without frame callbacks is watched by its track alone', () => {
  const c = camera();
  let t = 0;
  const watch = watchCamera(c.stream, {}, () => t);
  t = 60000;
  for (let i = 0; i < 20; i += 1) assert.equal(watch.lost(), null);
  c.track.readyState = 'ended';
  assert.equal(watch.lost(), 'the camera ended');
});
