// The block tap in a real-time context while the page's thread is starved: the take holds every
// frame from the tap's start, in order, with no gap (measured by the same module the desktop
// window runs: a sample counter on the left, a steady sine on the right).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sharePage } from '../support/browser.js';
import { assertWholeTake } from '../support/whole-take.js';

let page;
sharePage('/test/browser/seal-page.html', (p) => { page = p; });

// Opened once the module is in, or while it still loads (then a late line bridges the wait);
// and with the page held up before each connection into the tap's processor, until the audio
// clock has moved on, so the processor runs before it is wired in; or held up once for longer
// than a second of audio, as a starved machine can hold a page. A failure names what the jump in
// the counter shows (see whyJumped): silence where the processor counted before its inputs were
// in, whole blocks lost on the page's side, or a run that outlasted the counter.
const STALL_FRAMES = { short: 3 * 128 };
for (const [opened, stalled] of [['loaded', false], ['loading', false], ['loaded', 'short'], ['loading', 'short'], ['loaded', 'long']]) {
  const held = stalled === 'short' ? ' whose page stalls while wiring it in' : stalled === 'long' ? ' whose page is held up for 1.6 s of audio while wiring it in' : '';
  test(`a tap opened with the worklet ${opened}${held} keeps every frame on a starved page: counted, continuous, aligned to audio time`, async () => {
    const r = await page.evaluate(async ([o, s, short]) => {
      const { starvedTake } = await import('/host/tests/selftest/tap-starve.js');
      const connect = AudioNode.prototype.connect;
      if (s) {
        let first = true;
        AudioNode.prototype.connect = function stalledConnect(to, ...rest) {
          if (to instanceof AudioWorkletNode && (s === 'short' || first)) {
            first = false;
            const ctx = to.context;
            const from = ctx.currentTime;
            const frames = s === 'short' ? short : 1.6 * ctx.sampleRate;
            const began = performance.now();
            while ((ctx.currentTime - from) * ctx.sampleRate < frames && performance.now() - began < 20000) { /* held up */ }
          }
          return connect.call(this, to, ...rest);
        };
      }
      try {
        return await starvedTake({ root: '/web', opened: o });
      } finally {
        AudioNode.prototype.connect = connect;
      }
    }, [opened, stalled, STALL_FRAMES.short]);
    assertWholeTake(r, opened);
  });
}

test('the engine loads the tap worklet when it builds its graph, and its tape hears through it', async () => {
  const r = await page.evaluate(async () => {
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const T = await import('/web/src/audio/loop/taps.js');
    const { tapeFrames } = await import('/web/src/audio/loop/tape.js');
    const warnings = [];
    const engine = new AudioEngine({ warn: (m) => warnings.push(m) });
    const waitFor = (holds) => new Promise((resolve) => {
      const look = () => (holds() ? resolve() : setTimeout(look, 10));
      look();
    });
    engine.engage(0.05);
    const early = engine.startTape() && engine._tape.tap.kind;
    await waitFor(() => tapeFrames(engine) > 0);
    const first = engine.stopTape();
    await waitFor(() => T.tapWorkletReady(engine.ctx));
    engine.startTape();
    const kind = engine._tape.tap.kind;
    await waitFor(() => tapeFrames(engine) >= 3 * 4096);
    const take = engine.stopTape();
    await engine.ctx.close();
    return { early, firstFrames: first.length, kind, frames: take.length, channels: take.numberOfChannels, warnings };
  });
  // Opened before the module is in, a tape uses the script processor, and works.
  assert.equal(r.early, 'script');
  assert.ok(r.firstFrames >= 4096);
  assert.equal(r.kind, 'worklet');
  assert.deepEqual([r.channels, r.frames % 4096 === 0, r.frames >= 3 * 4096], [2, true, true]);
  assert.deepEqual(r.warnings, []);
});
