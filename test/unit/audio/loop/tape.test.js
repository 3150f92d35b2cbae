import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine, TAPE_MAX_SECONDS } from '../../../../web/src/audio/audio.js';
import { tapeFrameLimit, isSilentTake } from '../../../../web/src/audio/loop/tape.js';
import { WAV_MAX_DATA_BYTES } from '../../../../web/src/util/wav.js';
import { FakeAudioContext } from '../../../support/fake-audio-context.js';

function rig(options = {}) {
  const ctx = new FakeAudioContext();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {}, ...options });
  let k = 0;
  const blocks = (n) => {
    for (let b = 0; b < n; b++, k++) {
      ctx.currentTime += 4096 / 48000;
      for (const p of ctx.nodesOf('scriptProcessor')) {
        p.deliver(Float32Array.from({ length: 4096 }, (_, i) => k * 4096 + i), new Float32Array(4096).fill(-1));
      }
    }
  };
  return { ctx, engine, blocks };
}

test('the tape taps what leaves the limiter and its ceiling, holds one take, and joins every caught frame in both channels', () => {
  const { ctx, engine, blocks } = rig();
  assert.equal(engine.stopTape(), null);
  assert.equal(engine.startTape(), true);
  assert.equal(engine.startTape(), false);
  assert.equal(engine.taping, true);
  const [proc] = ctx.nodesOf('scriptProcessor');
  assert.ok(engine.nodes.ceiling.outputs.includes(proc));
  assert.equal(proc.bufferSize, 4096);
  blocks(3);
  const buf = engine.stopTape();
  assert.equal(engine.taping, false);
  assert.equal(buf.numberOfChannels, 2);
  assert.equal(buf.length, 3 * 4096);
  assert.equal(buf.getChannelData(0)[5000], 5000);
  assert.equal(buf.getChannelData(1)[5000], -1);
  assert.ok(!engine.nodes.ceiling.outputs.includes(proc), 'the tap is detached');
  assert.equal(engine.startTape(), true);
  assert.equal(engine.stopTape(), null, 'nothing caught: null');
});

test('at its cap the tape stops catching, keeps the take and says why, once', () => {
  const notices = [];
  const { engine, blocks } = rig({ tapeLimitSeconds: 0.2 });
  engine.onTapeFull = (n) => notices.push(n);
  engine.startTape();
  blocks(2);
  assert.equal(engine.tapeFull, false);
  blocks(5);
  assert.equal(engine.tapeFull, true);
  assert.equal(engine.taping, true, 'the head holds the take until it is stopped');
  assert.deepEqual(notices, ['TAPE FULL AT 0.2 S · TAKE KEPT']);
  assert.equal(engine.tapeNotice, notices[0]);
  const buf = engine.stopTape();
  assert.equal(buf.length, 0.2 * 48000);
  assert.equal(buf.getChannelData(0)[9599], 9599);
});

test('the cap never lets a take pass what a 16-bit stereo WAV can hold', () => {
  assert.equal(TAPE_MAX_SECONDS, 1800);
  assert.equal(tapeFrameLimit(undefined, 48000), 1800 * 48000);
  assert.equal(tapeFrameLimit(1e9, 48000), 1800 * 48000);
  assert.ok(tapeFrameLimit(TAPE_MAX_SECONDS, 768000) * 4 <= WAV_MAX_DATA_BYTES);
  assert.ok(1800 * 48000 * 4 < WAV_MAX_DATA_BYTES / 10, 'far below the RIFF limit at the usual rate');
});

// The page's clock runs ahead of the frames that reached it: the tap's unfinished block is
// still on its way at the press. endTape keeps every frame up to the press, no more.
test('endTape keeps every frame up to the press, waiting for the ones still on their way', async () => {
  const CASES = [
    // [blocks delivered at the press, seconds the clock is past them, blocks after the press]
    [3, 0, 0],
    [3, 0.05, 1],
    [0, 0.02, 1],
    [2, 0.07, 3],
  ];
  for (const [before, ahead, after] of CASES) {
    const label = `${before} blocks + ${ahead} s`;
    const { ctx, engine, blocks } = rig();
    ctx.currentTime = 1;
    assert.equal(engine.startTape('bench'), true);
    assert.equal(engine.tapeOwner, 'bench', label);
    blocks(before);
    ctx.currentTime += ahead;
    const press = Math.round((ctx.currentTime - 1) * 48000);
    let buf;
    const ended = engine.endTape().then((b) => { buf = b; });
    const again = engine.endTape();
    blocks(after);
    await ended;
    if (after) assert.equal(await again, buf, `${label}: a second end while waiting is the same ending`);
    assert.equal(engine.taping, false, label);
    assert.equal(engine.tapeOwner, null, label);
    if (press === 0) assert.equal(buf, null, label);
    else {
      assert.equal(buf.length, press, label);
      assert.equal(buf.getChannelData(0)[press - 1], press - 1, `${label}: the last frame is the press's`);
    }
  }
});

// Offline the press falls at a pause of the render: the frames after the last whole block are
// read from the tap's analysers at once, so a press in the render's last block loses nothing.
test('offline, endTape keeps every frame up to the press at once, also past the last whole block', async () => {
  for (const [before, ahead] of [[23, 0.0477], [3, 0], [0, 0.02]]) {
    const label = `${before} blocks + ${ahead} s`;
    const { ctx, engine, blocks } = rig();
    ctx.startRendering = () => Promise.resolve();
    ctx.currentTime = 1;
    engine.startTape();
    blocks(before);
    ctx.currentTime += ahead;
    const press = Math.round((ctx.currentTime - 1) * 48000);
    ctx.analyserFill = (i) => press - 8192 + i;
    const buf = await engine.endTape();
    assert.equal(engine.taping, false, label);
    if (!press) {
      assert.equal(buf, null, label);
      continue;
    }
    assert.equal(buf.length, press, label);
    assert.equal(buf.getChannelData(0)[press - 1], press - 1, `${label}: the last frame is the press's`);
    if (before) assert.equal(buf.getChannelData(0)[before * 4096 - 1], before * 4096 - 1, label);
  }
});

// Judged by the 16-bit samples the file will hold: within one step of zero is silence.
test('a take is silent when no 16-bit sample of either channel is more than one step from zero', () => {
  const take = (l, r) => ({ numberOfChannels: 2, getChannelData: (c) => Float32Array.from(c ? r : l) });
  const step = 1 / 0x7fff;
  const cases = [
    [[0, 0, 0], [0, 0, 0], true],
    [[-0, 0], [0, 0], true],
    [[0, 1e-9, 0], [0, 0, 0], true],
    [[step, -step, 1.9 * step], [-1.9 * step, 0, 0], true],
    [[0, 0, 0], [0, 2.01 * step, 0], false],
    [[-2.01 * step, 0], [0, 0], false],
    [[0, 0.25], [0, 0], false],
  ];
  for (const [l, r, silent] of cases) assert.equal(isSilentTake(take(l, r)), silent, `${l} / ${r}`);
});
