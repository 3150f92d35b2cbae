import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { FakeAudioContext, FakeAudioBuffer, targetOf } from '../../../support/fake-audio-context.js';
import { forgetRoomBytes } from '../../../../web/src/audio/chamber/chamber-rooms.js';
import { ANCHOR_KEEP_MS } from '../../../../web/src/audio/material/material-ops.js';

// fetch answers are held until the test releases them, so load races can be staged.
let pending;
beforeEach(() => {
  pending = [];
  forgetRoomBytes();
  globalThis.fetch = (url) => new Promise((resolve) => pending.push({ url: String(url), resolve }));
});
const answer = async (match, { status = 200, bytes = new ArrayBuffer(8) } = {}) => {
  for (let i = 0; i < 50 && !pending.some((p) => p.url.includes(match)); i++) await new Promise((r) => setTimeout(r, 0));
  const i = pending.findIndex((p) => p.url.includes(match));
  assert.ok(i >= 0, `nothing fetched for ${match}`);
  const [p] = pending.splice(i, 1);
  p.resolve({ ok: status < 400, status, arrayBuffer: async () => bytes });
};

function engineWith({ decodes = true, frames = 48000 } = {}) {
  const ctx = new FakeAudioContext();
  ctx.decodeAudioData = async () => {
    if (!decodes) throw new Error('EncodingError');
    return new FakeAudioBuffer(1, frames, 48000);
  };
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {} });
  return { engine, ctx };
}

test('setChamberIR before the build only stores the id', async () => {
  const { engine } = engineWith();
  await engine.setChamberIR('deep');
  assert.equal(engine.chamberIR, 'deep');
  assert.equal(engine.nodes, null);
  assert.equal(pending.length, 0);
});

test('setChamberIR installs only the room still chosen when it arrives', async () => {
  const { engine } = engineWith();
  engine.engage();
  const synth = engine.nodes.convolver.buffer;
  const first = engine.setChamberIR('glass');
  const second = engine.setChamberIR('deep');
  await answer('deep.mp3');
  await second;
  const deep = engine.nodes.convolver.buffer;
  assert.notEqual(deep, synth);
  await answer('glass.mp3');
  await first;
  assert.equal(engine.nodes.convolver.buffer, deep);
  assert.equal(engine.chamberIR, 'deep');
});

test('a room that fails to decode leaves the sounding room, and the id says so', async () => {
  const { engine } = engineWith({ decodes: false });
  engine.engage();
  const synth = engine.nodes.convolver.buffer;
  const p = engine.setChamberIR('grain');
  assert.equal(engine.chamberIR, 'grain'); // chosen at once
  await answer('grain.mp3');
  await assert.rejects(p, /EncodingError/);
  assert.equal(engine.nodes.convolver.buffer, synth);
  assert.equal(engine.chamberIR, 'synth');
});

test('a room answered with a failure status sounds the synthetic room', async () => {
  const { engine } = engineWith();
  engine.engage();
  const p = engine.setChamberIR('shimmer');
  await answer('shimmer.mp3', { status: 404 });
  await p;
  assert.equal(engine.chamberIR, 'shimmer');
  assert.equal(engine.nodes.convolver.buffer.length, Math.floor(5.2 * 48000));
});

test('the real pad stands in for the carrier and gives it back', async () => {
  const { engine, ctx } = engineWith();
  engine.setVoice(0, { freq: 136.1 });
  const on = engine.setProphetReal(true);
  await answer('prophet_bas.ogg');
  assert.equal(await on, true);
  const pad = engine._pad;
  assert.equal(pad.anchor.id, 'prophet_bas');
  assert.equal(pad.source.loop, true);
  assert.equal(pad.source.loopEnd, 0);
  assert.ok(Math.abs(targetOf(pad.source.playbackRate) - 136.1 / 130.81) < 1e-12);
  assert.equal(targetOf(pad.gain.gain), 0.5);
  assert.ok(pad.gain.outputs.includes(engine.nodes.bankGain));
  for (const stack of engine.nodes.voiceNodes) assert.equal(targetOf(stack.gain.gain), 0);
  ctx.currentTime = 3;
  await engine.setProphetReal(false);
  assert.equal(pad.source.stoppedAt, 3 + 1.4);
  assert.equal(targetOf(pad.gain.gain), 0);
  assert.deepEqual(engine.nodes.voiceNodes.map((s) => targetOf(s.gain.gain)), [0.5, 0.22, 0]);
});

test('turning the real pad on and off before its file arrives leaves no pad sounding', async () => {
  const { engine, ctx } = engineWith();
  const on = engine.setProphetReal(true);
  await engine.setProphetReal(false);
  await answer('prophet_bas.ogg');
  assert.equal(await on, false);
  assert.equal(engine._pad, null);
  assert.equal(ctx.created.filter((n) => n.kind === 'bufferSource' && n.startedAt !== null && n.buffer && n.buffer.length === 48000).length, 0);
});

test('a failed anchor load rejects and is tried again next time', async () => {
  const { engine } = engineWith();
  const first = engine.strike(130.81);
  await answer('prophet_strike_med.ogg', { status: 404 });
  await assert.rejects(first, /Could not open audio asset: .*prophet_strike_med\.ogg \(404\)/);
  const again = engine.strike(130.81);
  await answer('prophet_strike_med.ogg');
  assert.equal(await again, true);
});

test('strike plays the nearest take once at the asked pitch', async () => {
  const { engine, ctx } = engineWith({ frames: 96000 });
  ctx.currentTime = 1;
  const p = engine.strike(300, 2);
  await answer('prophet_strike_aigu.ogg');
  await p;
  const src = ctx.created.filter((n) => n.kind === 'bufferSource').at(-1);
  const rate = 300 / 523.25;
  assert.equal(src.playbackRate.value, rate);
  assert.equal(src.loop, false);
  assert.ok(Math.abs(src.stoppedAt - (1 + 2 / rate + 0.1)) < 1e-9);
  const gain = src.outputs[0];
  assert.equal(gain.gain.value, 1); // level clamped
});

test('a decoded take is kept while a note or the pad holds it and a while after, then decoded afresh', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { engine, ctx } = engineWith();
  const decodes = () => pending.filter((p) => p.url.includes('prophet_strike_med.ogg')).length;
  const first = engine.strike(130.81);
  await answer('prophet_strike_med.ogg');
  await first;
  const second = engine.strike(130.81); // the same take, still held: no second fetch
  await second;
  assert.equal(decodes(), 0);
  const notes = ctx.created.filter((n) => n.kind === 'bufferSource' && n !== engine.nodes.noiseSource);
  assert.equal(notes.length, 2);
  notes[0].onended();
  assert.deepEqual(notes[0].outputs, [], 'an ended note leaves the graph');
  t.mock.timers.tick(ANCHOR_KEEP_MS + 1);
  assert.equal(engine._anchorCache.has('prophet_strike_med'), true, 'the other note still holds it');
  notes[1].onended();
  t.mock.timers.tick(ANCHOR_KEEP_MS - 1);
  assert.equal(engine._anchorCache.has('prophet_strike_med'), true);
  t.mock.timers.tick(2);
  assert.equal(engine._anchorCache.has('prophet_strike_med'), false);
  const third = engine.strike(130.81);
  await answer('prophet_strike_med.ogg');
  assert.equal(await third, true);
});

test('the pad lets go of its take once it has faded out', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { engine } = engineWith();
  const on = engine.setProphetReal(true);
  await answer('prophet_bas.ogg');
  await on;
  const pad = engine._pad;
  await engine.setProphetReal(false);
  pad.source.onended();
  assert.deepEqual(pad.gain.outputs, []);
  t.mock.timers.tick(ANCHOR_KEEP_MS + 1);
  assert.equal(engine._anchorCache.has('prophet_bas'), false);
});
