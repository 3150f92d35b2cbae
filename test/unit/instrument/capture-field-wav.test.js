import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeCaptureFieldWav } from '../../../web/src/instrument/capture-field-wav.js';
import { AudioEngine } from '../../../web/src/audio/audio.js';
import { encodeWav } from '../../../web/src/util/wav.js';
import { FakeAudioContext } from '../../support/fake-audio-context.js';

// The page's timers run at once in order, and each wait moves the audio clock on by `speed`
// times its span, delivering the blocks the tap would have heard by then.
function rig(speed) {
  const ctx = new FakeAudioContext({ state: 'running' });
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  let wall = 0;
  let heard = 0;
  const tapedAt = [];
  const win = {
    performance: { now: () => wall },
    setTimeout(fn, ms) {
      wall += ms;
      ctx.currentTime += (speed * ms) / 1000;
      for (; (heard + 4096) / ctx.sampleRate <= ctx.currentTime; heard += 4096) {
        for (const p of ctx.nodesOf('scriptProcessor')) p.deliver(new Float32Array(4096).map((_, i) => (heard + i) / 1e6));
      }
      queueMicrotask(fn);
    },
  };
  const startTape = engine.startTape.bind(engine);
  engine.startTape = () => { tapedAt.push(ctx.currentTime); return startTape(); };
  const capture = makeCaptureFieldWav({
    win, audio: engine, encodeWav, getSession: (id) => (id === 'cf-test' ? { id } : null),
    launch: () => { engine.engage(0.01); return true; },
  });
  return { ctx, engine, capture, tapedAt, wall: () => wall };
}

test('captureFieldWav settles and tapes in audio time: a slow clock still gives exactly the seconds asked', async () => {
  for (const speed of [0.25, 1, 3]) {
    const { capture, tapedAt, engine, wall } = rig(speed);
    const out = await capture('cf-test', { seconds: 1, settle: 0.5 });
    assert.equal(out.seconds, 1, `at ${speed}× the take is 1 s`);
    assert.equal(out.wav.length, 44 + 48000 * 4);
    assert.ok(tapedAt[0] >= 0.5, `the tape started after 0.5 s of audio, at ${tapedAt[0]}`);
    assert.ok(Math.abs(wall() / 1000 - 1.5 / speed) < 0.2, `the wait followed the audio clock: ${wall()} ms at ${speed}×`);
    assert.equal(engine.taping, false);
  }
});

test('captureFieldWav rejects when the audio clock stalls, with the tape stopped', async () => {
  const settleStall = rig(0);
  await assert.rejects(settleStall.capture('cf-test', { seconds: 1, settle: 0.5 }), /the audio clock did not run for the 0.5 s settle/);
  const tapeStall = rig(0);
  await assert.rejects(tapeStall.capture('cf-test', { seconds: 1, settle: 0 }), /the tape caught 0\.000 of 1 s before the time limit/);
  assert.equal(tapeStall.engine.taping, false);
  assert.equal(await rig(1).capture('no-such-field', { seconds: 1 }), null);
});
