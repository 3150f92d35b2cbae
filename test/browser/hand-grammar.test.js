// The hand grammar in Chromium against the real engine, rendered offline: posed hands sensed at
// 30 Hz during the render drive NODES, and the chord they choose is what sounds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => { rp = await openRenderPage(); });
after(async () => { await rp.close(); });

// Renders 4 s; for the first 1.5 s a hand in the pose is sensed 30 times a second in NODES.
function chordOf(pose) {
  return rp.page.evaluate(async (poseWord) => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const { HandProtocol } = await import('/web/src/hands/hand-protocol.js');
    const { framesOf } = await import('/test/support/hand-fixture.js');
    const buf = await M.renderEngine(AudioEngine, { seconds: 4 }, (engine, at) => {
      engine.engage();
      const p = new HandProtocol();
      p.bind(engine);
      p.enterStation(3, 'DIRECT');
      for (const f of framesOf([{ hands: [{ pose: poseWord, palm: [0.5, 0.6] }], seconds: 1.5 }], { startMs: 0 })) {
        at(f.atMs / 1000, () => p.ingest(f.landmarks, f.atMs));
      }
    });
    const mono = M.monoSum(buf);
    const start = M.frameAt(buf.sampleRate, 2.5);
    const level = (hz) => M.goertzel(mono, buf.sampleRate, hz, start);
    return Object.fromEntries([136.1, 204.15, 288.33, 432, 576.65].map((hz) => [hz, level(hz)]));
  }, pose);
}

test('NODES with an open hand at mid pitch sounds the FIELD chord on 288.33, 432 and 576.65 Hz', async () => {
  const r = await chordOf('open');
  const floor = Math.max(r[136.1], r[204.15]);
  for (const hz of [288.33, 432, 576.65]) assert.ok(r[hz] > 8 * floor, `${hz} Hz ${r[hz]} against ${floor}`);
});

test('a pointing hand in NODES sounds one voice; the others fall silent', async () => {
  const r = await chordOf('point');
  assert.ok(r[288.33] > 8 * Math.max(r[432], r[576.65]), JSON.stringify(r));
});
