import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { FakeAudioContext, FakeAudioBuffer, targetOf } from '../../../support/fake-audio-context.js';

let pending;
beforeEach(() => {
  pending = [];
  globalThis.fetch = (url) => new Promise((resolve) => pending.push({ url: String(url), resolve }));
});
const tick = () => new Promise((r) => setTimeout(r, 0));
async function answer(url, status = 200) {
  for (let i = 0; i < 50 && !pending.some((p) => p.url === url); i++) await tick();
  const i = pending.findIndex((p) => p.url === url);
  assert.ok(i >= 0, `nothing fetched for ${url}`);
  pending.splice(i, 1)[0].resolve({ ok: status < 400, status, arrayBuffer: async () => new ArrayBuffer(4) });
}

function setup() {
  const ctx = new FakeAudioContext();
  ctx.decodeAudioData = async () => new FakeAudioBuffer(1, 4800, 48000);
  return { ctx, engine: new AudioEngine({ createContext: () => ctx, warn: () => {} }) };
}
const sources = (ctx) => ctx.created.filter((n) => n.kind === 'bufferSource' && n.buffer && n.buffer.length === 4800);

test('a layer claims its slot at once, then loops through a gain into ambGain', async () => {
  const { engine, ctx } = setup();
  const p = engine.ambienceAdd('loon', 'assets/bank/loon.ogg', 0.6);
  assert.ok(engine.nodes, 'the graph is built');
  assert.deepEqual(engine.ambienceList(), [{ id: 'loon', url: 'assets/bank/loon.ogg', level: 0.6 }]);
  await answer('assets/bank/loon.ogg');
  assert.equal(await p, true);
  const [src] = sources(ctx);
  assert.equal(src.loop, true);
  const gain = src.outputs[0];
  assert.ok(gain.outputs.includes(engine.nodes.ambGain));
  assert.ok(Math.abs(targetOf(gain.gain) - 0.6 * 0.7) < 1e-12);
});

test('adding one id twice loads once and keeps the later level', async () => {
  const { engine, ctx } = setup();
  const a = engine.ambienceAdd('pink-soft', 'assets/bank/pink_noise_soft.ogg', 0.5);
  const b = engine.ambienceAdd('pink-soft', 'assets/bank/pink_noise_soft.ogg', 0.8);
  await answer('assets/bank/pink_noise_soft.ogg');
  await Promise.all([a, b]);
  assert.equal(pending.length, 0);
  assert.equal(sources(ctx).length, 1);
  assert.ok(Math.abs(targetOf(sources(ctx)[0].outputs[0].gain) - 0.8 * 0.7) < 1e-12);
  assert.deepEqual(engine.ambienceList().map((l) => l.level), [0.8]);
});

test('a layer removed while loading never sounds', async () => {
  const { engine, ctx } = setup();
  const p = engine.ambienceAdd('wind-trees', 'assets/bank/wind_trees.ogg');
  engine.ambienceRemove('wind-trees');
  await answer('assets/bank/wind_trees.ogg');
  assert.equal(await p, false);
  assert.equal(sources(ctx).length, 0);
  assert.deepEqual(engine.ambienceList(), []);
});

test('a layer that fails to load rejects, stays claimed, listed as failed and silent until removed, and may then be added again', async () => {
  const ctx = new FakeAudioContext();
  ctx.decodeAudioData = async () => new FakeAudioBuffer(1, 4800, 48000);
  const warned = [];
  const engine = new AudioEngine({ createContext: () => ctx, warn: (m) => warned.push(m) });
  const p = engine.ambienceAdd('dolphin', 'assets/bank/dolphin.ogg');
  await answer('assets/bank/dolphin.ogg', 404);
  await assert.rejects(p, /\(404\)/);
  assert.deepEqual(engine.ambienceList(), [{ id: 'dolphin', url: 'assets/bank/dolphin.ogg', level: 0.5, failed: true }]);
  assert.equal(sources(ctx).length, 0, 'silent');
  assert.ok(warned.some((m) => /dolphin did not load/.test(m)), warned.join(' | '));
  assert.equal(await engine.ambienceAdd('dolphin', 'assets/bank/dolphin.ogg'), true, 'still claimed: no second load');
  assert.equal(pending.length, 0);
  engine.ambienceRemove('dolphin');
  assert.deepEqual(engine.ambienceList(), []);
  const again = engine.ambienceAdd('dolphin', 'assets/bank/dolphin.ogg');
  await answer('assets/bank/dolphin.ogg');
  assert.equal(await again, true);
  assert.equal(sources(ctx).length, 1);
});

test('remove fades, stops 2.5 s later and leaves the graph; set-level clamps and ignores unknown ids; clear empties', async () => {
  const { engine, ctx } = setup();
  const adds = ['a', 'b'].map((id) => engine.ambienceAdd(id, `assets/bank/${id}.ogg`));
  await answer('assets/bank/a.ogg');
  await answer('assets/bank/b.ogg');
  await Promise.all(adds);
  const [sa, sb] = sources(ctx);
  engine.ambienceSetLevel('a', 7);
  assert.ok(Math.abs(targetOf(sa.outputs[0].gain) - 0.7) < 1e-12);
  engine.ambienceSetLevel('nope', 0.3);
  engine.ambienceSetLevel('a', 'loud');
  assert.deepEqual(engine.ambienceList().map((l) => [l.id, l.level]), [['a', 1], ['b', 0.5]]);
  ctx.currentTime = 10;
  engine.ambienceRemove('a');
  assert.equal(targetOf(sa.outputs[0].gain), 0);
  assert.equal(sa.stoppedAt, 12.5);
  engine.ambienceClear();
  assert.equal(sb.stoppedAt, 12.5);
  assert.deepEqual(engine.ambienceList(), []);
  const gain = sa.outputs[0];
  sa.onended();
  assert.deepEqual([sa.outputs, gain.outputs], [[], []], 'a faded layer leaves the graph');
});
