// The bus at its loudest: three freeze layers of a loud field, the field itself and held keys,
// every level at the top of its range, rendered offline in Chromium. What leaves the instrument
// (and so what a take holds) never reaches full scale.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openRenderPage } from '../support/offline-render.js';

let rp;
before(async () => { rp = await openRenderPage(); });
after(async () => { await rp.close(); });

test('three layers and held keys at their loudest stay below full scale', async () => {
  const r = await rp.page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const out = {};
    for (const sampleRate of [44100, 48000]) {
      const buf = await M.renderEngine(AudioEngine, { seconds: 6, sampleRate }, (e, at) => {
        e.setVoice(0, { freq: 110, wave: 'sawtooth', level: 1 });
        e.setVoice(1, { on: true, freq: 165, wave: 'square', level: 1 });
        e.setVoice(2, { on: true, freq: 220, wave: 'sawtooth', level: 1 });
        e.setDrive(2.5);
        e.setEcho(0.6);
        e.setChamber(0.5);
        e.setMasterLevel(1);
        e.setFreezeLevel(1.5);
        e.setPlayLevel(1.5);
        e.setBalance(0);
        e.engage(0.01);
        e.setBreath(1);
        for (const [a, b] of [[0.3, 1.1], [1.2, 2.0], [2.1, 2.9]]) {
          at(a, () => e.looperArm());
          at(b, () => e.looperArm());
        }
        at(3.0, () => {
          e.setPlayedInstrument('sawtooth');
          for (const note of [36, 43, 48, 52, 55, 60, 64, 67]) e.playedNoteOn(`k${note}`, note, 1);
        });
        at(4.2, () => { for (const note of [38, 45, 50, 57, 62, 69]) e.playedNoteOn(`j${note}`, note, 1); });
      });
      let peak = 0;
      let over = 0;
      for (let c = 0; c < buf.numberOfChannels; c++) {
        const d = buf.getChannelData(c);
        for (let i = 0; i < d.length; i++) {
          const a = Math.abs(d[i]);
          if (a > peak) peak = a;
          if (a >= 1) over++;
        }
      }
      out[sampleRate] = { peak, over, rms: M.rms(buf.getChannelData(0), Math.round(3.2 * sampleRate), Math.round(5.8 * sampleRate)) };
    }
    return out;
  });
  console.log(`loudest bus: ${JSON.stringify(r)}`);
  for (const [rate, s] of Object.entries(r)) {
    assert.ok(s.rms > 0.2, `${rate}: the bus is loud: ${JSON.stringify(s)}`);
    assert.ok(s.peak < 1, `${rate}: peak ${s.peak}, ${s.over} samples at full scale`);
  }
});
