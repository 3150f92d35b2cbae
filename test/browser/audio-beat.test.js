// The carrier's beat, rendered offline in Chromium through the real graph and measured.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => { rp = await openRenderPage(); });
after(async () => { await rp.close(); });

// Renders 6 s of the engine after `setup(engine)` and measures from 2 s on.
function measure(setup) {
  return rp.page.evaluate(async (setupText) => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const setupFn = new Function('engine', setupText);
    const buf = await M.renderEngine(AudioEngine, { seconds: 6 }, (engine) => setupFn(engine));
    const rate = buf.sampleRate;
    const start = M.frameAt(rate, 2);
    const [L, R] = [buf.getChannelData(0), buf.getChannelData(1)];
    const mono = M.monoSum(buf);
    const envL = M.envelope(L, rate, 96, start);
    return {
      left: M.peakFrequency(L, rate, 120, 160, 0.02, start).freq,
      right: M.peakFrequency(R, rate, 120, 160, 0.02, start).freq,
      monoEnvelope: M.envelopePeak(mono, rate, 2, 30, { start }).freq,
      left10: M.goertzel(envL.data, envL.rate, 10),
    };
  }, setup);
}

test('binaural 10 Hz: the left ear peaks at 136.10 Hz and the right at 146.10 Hz', async () => {
  const r = await measure('engine.setBeat(10); engine.engage();');
  assert.ok(Math.abs(r.left - 136.10) < 0.06, `left ${r.left}`);
  assert.ok(Math.abs(r.right - 146.10) < 0.06, `right ${r.right}`);
});

test('isochronic 6 Hz gates the carrier: the envelope peaks at 6 Hz', async () => {
  const r = await measure("engine.setBeatMode('isochronic'); engine.setBeat(6); engine.engage();");
  assert.ok(Math.abs(r.monoEnvelope - 6) < 0.11, `envelope ${r.monoEnvelope}`);
});

// Without unison spread, so the beat is one clean 10 Hz difference tone.
test('monaural 10 Hz beats in the air, in each ear; binaural only in the head', async () => {
  const mon = await measure("engine.setDetune(0); engine.setBeatMode('monaural'); engine.setBeat(10); engine.engage();");
  const bin = await measure("engine.setDetune(0); engine.setBeat(10); engine.engage();");
  assert.ok(Math.abs(mon.monoEnvelope - 10) < 0.11, `mono envelope ${mon.monoEnvelope}`);
  assert.ok(mon.left10 > 4 * bin.left10, `left ear at 10 Hz: monaural ${mon.left10}, binaural ${bin.left10}`);
});
