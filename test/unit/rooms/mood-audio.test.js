import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeAudioContext, targetOf } from '../../support/fake-audio-context.js';
import { MoodAudio } from '../../../web/src/rooms/mood-audio.js';
import { COPPER_COAST, cloneRoom, compileRoom } from '../../../web/src/rooms/room.js';

const make = (room = COPPER_COAST, opts = {}) => {
  const ctx = new FakeAudioContext({ sampleRate: 48000 });
  const mood = new MoodAudio(room, { createContext: () => ctx, decode: async () => ctx.createBuffer(2, 48000, 48000), ...opts });
  return { ctx, mood };
};

test('no context before the first engage; the graph follows the blueprint', async () => {
  const { ctx, mood } = make();
  assert.equal(mood.graph, null);
  assert.equal(mood.meter(), 0);
  assert.equal(mood.spectrum(), null);
  await mood.engage();
  const g = mood.graph;
  const bp = compileRoom(COPPER_COAST, mood.handles);
  assert.equal(g.modes.length, 7);
  assert.equal(g.modes[0].filter.frequency.value, bp.body.modes[0].frequency);
  assert.equal(g.lines.length, 4);
  assert.equal(g.feedback.length, 16);
  // Hadamard signs, scaled by feedback × 0.49
  const signs = g.feedback.map((f) => Math.sign(f.gain.value));
  assert.deepEqual(signs, [1, 1, 1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, -1, -1, 1]);
  assert.ok(Math.abs(Math.abs(g.feedback[0].gain.value) - bp.space.feedback * 0.49) < 1e-12);
  assert.equal(g.lines[3].pan.pan.value, 0.88 * COPPER_COAST.spatial.width);
  assert.equal(g.place.gain.value, 1);
  assert.equal(g.ring.gain.value, 0);
  assert.ok(mood.bedSource, 'the bed plays on engage');
  assert.equal(targetOf(g.master.gain), 0.82);
  assert.ok(ctx.created.length > 40);
});

test('a bed that cannot be opened never fails the engage; turning it on again reports the failure', async () => {
  const { mood } = make(COPPER_COAST, { decode: async () => { throw new Error('no such bed'); } });
  await mood.engage();
  assert.equal(mood.engaged, true);
  assert.equal(mood.bedError, 'no such bed');
  await mood.setBed(false);
  await assert.rejects(mood.setBed(true), /no such bed/);
});

test('handles: unknown ids refused, values clamped to the author\'s range, only the steered nodes retargeted', async () => {
  const { mood } = make();
  await mood.engage();
  assert.throws(() => mood.setHandle('constructor', 0.5), /^Error: The room does not expose constructor\.$/);
  assert.equal(mood.setHandle('brightness', 5), 0.82);
  assert.equal(mood.setHandle('wind', 'x'), 0.42, 'a value that is not a number keeps the current one');
  const bp = compileRoom(COPPER_COAST, { brightness: 0.82, wind: 0.42 });
  assert.equal(targetOf(mood.graph.lines[0].damping.frequency), bp.space.dampingHz);
  assert.equal(targetOf(mood.graph.bedFilter.frequency), bp.bed.filterHz);
  assert.equal(targetOf(mood.graph.modes[2].gain.gain), bp.body.modes[2].gain);
  assert.throws(() => mood.setRoute('sideways'), /^Error: Unknown room route: sideways$/);
  mood.setRoute('ring', true);
  assert.equal(targetOf(mood.graph.ring.gain), 1);
});

test('the damping never passes half the sample rate less 500 Hz', async () => {
  const room = cloneRoom(COPPER_COAST);
  room.space.dampingHz = 16000;
  const ctx = new FakeAudioContext({ sampleRate: 22050 });
  const mood = new MoodAudio(room, { createContext: () => ctx, decode: async () => ctx.createBuffer(2, 100, 22050) });
  await mood.engage();
  mood.setHandle('brightness', 0.82);
  for (const line of mood.graph.lines) {
    assert.ok(line.damping.frequency.value <= 22050 / 2 - 500);
    assert.ok(targetOf(line.damping.frequency) <= 22050 / 2 - 500);
  }
});

test('a refused room leaves everything as it was; an accepted one starts from its own defaults', async () => {
  const { mood } = make();
  await mood.engage();
  mood.setHandle('brightness', 0.2);
  const before = mood.graph;
  await assert.rejects(mood.replaceRoom({ format: 'ulma-room', version: 1, body: null }), /BODY/);
  assert.equal(mood.graph, before);
  assert.equal(mood.handles.brightness, 0.2);
  const next = cloneRoom(COPPER_COAST);
  next.id = 'other';
  next.handles[0].default = 0.7;
  next.bed.enabled = false;
  await mood.replaceRoom(next);
  assert.equal(mood.room.id, 'other');
  assert.equal(mood.handles.brightness, 0.7);
  assert.equal(mood.bedEnabled, false);
  assert.equal(mood.engaged, true, 'engaged again');
});

test('a sound that cannot be decoded, or a refused microphone, changes nothing', async () => {
  const { ctx, mood } = make();
  await assert.rejects(mood.loadMaterial(new Uint8Array([1, 2, 3]), 'bad.wav'), /decodes nothing/);
  assert.equal(mood.engaged, false);
  assert.equal(mood.bedSource, null, 'no bed without an engage');
  ctx.decodeAudioData = async () => ctx.createBuffer(1, 48000, 48000);
  await mood.loadMaterial(new Uint8Array([1]), 'good.wav');
  const playing = mood.material;
  ctx.decodeAudioData = async () => { throw new Error('Unable to decode audio data'); };
  await assert.rejects(mood.loadMaterial(new Uint8Array([1]), 'bad.wav'), /Unable to decode/);
  assert.equal(mood.material, playing);
  assert.equal(playing.source.stoppedAt, null);
  assert.equal(mood.materialName, 'good.wav');
  mood._getUserMedia = async () => { throw new Error('Permission denied'); };
  await assert.rejects(mood.useLiveInput(), /Permission denied/);
  assert.equal(mood.material, playing);
});

test('a room replaced in silence stays silent with the file still in it', async () => {
  const contexts = [];
  const mood = new MoodAudio(COPPER_COAST, {
    createContext: () => {
      const ctx = new FakeAudioContext({ sampleRate: 48000 });
      ctx.decodeAudioData = async () => ctx.createBuffer(1, 48000, 48000);
      contexts.push(ctx);
      return ctx;
    },
    decode: async (ctx) => ctx.createBuffer(2, 48000, 48000),
  });
  await mood.loadMaterial(new Uint8Array([1]), 'good.wav');
  mood.disengage();
  await mood.replaceRoom(cloneRoom(COPPER_COAST));
  assert.equal(contexts.length, 2);
  assert.equal(mood.engaged, false);
  assert.equal(mood.materialName, 'good.wav');
  assert.equal(mood.material.kind, 'file');
  assert.equal(targetOf(mood.graph.master.gain), 0, 'the master stays shut');
  assert.equal(mood.bedSource, null);
});

// The time constant of the last approach scheduled on a param.
const tauOf = (param) => param.calls.filter((c) => c.method === 'setTargetAtTime').at(-1)?.args[2];

test('every change approaches its value with the time constant of its kind', async () => {
  const { mood } = make();
  await mood.engage();
  const g = mood.graph;
  assert.equal(tauOf(g.master.gain), 0.18, 'engage');
  mood.setMaster(0.5);
  assert.equal(tauOf(g.master.gain), 0.1, 'master while engaged');
  mood.setHandle('brightness', 0.7);
  mood.setHandle('wind', 0.6);
  const rows = [
    ...g.modes.flatMap((m, i) => [[`mode ${i} frequency`, m.filter.frequency, 0.08], [`mode ${i} Q`, m.filter.Q, 0.08], [`mode ${i} gain`, m.gain.gain, 0.08]]),
    ...g.lines.map((line, i) => [`line ${i} damping`, line.damping.frequency, 0.14]),
    ['bed filter', g.bedFilter.frequency, 0.14], ['bed gain', g.bedGain.gain, 0.14],
    ['motion of the wet', g.motionWet.gain, 0.14], ['motion of the bed', g.motionBed.gain, 0.14],
  ];
  for (const [what, param, tau] of rows) assert.equal(tauOf(param), tau, what);
  for (const [immediate, tau] of [[false, 0.08], [true, 0.002]]) {
    mood.setRoute('ring', immediate);
    assert.deepEqual([tauOf(g.place.gain), tauOf(g.ring.gain)], [tau, tau], `route, immediate ${immediate}`);
  }
  await mood.setBed(true);
  assert.equal(tauOf(g.bedGain.gain), 0.18, 'bed turned on');
  for (const [release, tau] of [[undefined, 0.9], [2.5, 2.5], [-1, 0.9]]) {
    mood.disengage(release);
    assert.equal(tauOf(g.master.gain), tau, `release ${release}`);
  }
});
