import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BlockTapCore } from '../../../../web/src/audio/loop/tap-processor.js';
import { openTap, closeTap, joinBlocks, loadTapWorklet, tapWorkletReady, LAG_SECONDS } from '../../../../web/src/audio/loop/taps.js';
import { FakeAudioContext } from '../../../support/fake-audio-context.js';

// --- the processor's core, fed a signal whose every sample is its own audio frame ----------

// `wired`: the frame from which the inputs are in (silent before it) and the arming mark is
// up; null, a core that is not armed.
function runCore({ block = 512, lag = 0, opened = 0, startsAt = opened, quanta = 40, n = 128, connected = true, wired = null }) {
  const chunks = [];
  const core = new BlockTapCore({ block, lag, armed: wired !== null }, (l, r) => chunks.push([l, r]));
  const from = wired === null ? -Infinity : wired;
  const frames = (t0, shift) => {
    const l = new Float32Array(n);
    for (let i = 0; i < n; i++) l[i] = t0 + i - shift >= opened && t0 + i >= from ? t0 + i - shift : 0;
    return [l, l.map((v) => -v)];
  };
  const mark = (t0) => [new Float32Array(n).map((_, i) => (t0 + i - lag >= opened && t0 + i >= from ? 1 : 0))];
  const arm = (t0) => [new Float32Array(n).map((_, i) => (t0 + i >= from ? 1 : 0))];
  for (let q = 0; q < quanta; q++) {
    const t0 = startsAt + q * n;
    core.quantum(connected ? frames(t0, 0) : null, lag ? frames(t0, lag) : null, lag ? mark(t0) : null, n, wired === null ? null : arm(t0));
  }
  chunks.lead = core.lead;
  chunks.bridged = core.bridged;
  return chunks;
}

test('the core posts whole chunks of both channels in order, silence when nothing is connected', () => {
  const chunks = runCore({ startsAt: 1000, quanta: 9 });
  assert.equal(chunks.length, 2, 'nine quanta of 128 fill two chunks of 512');
  const left = Float32Array.from(chunks.flatMap(([l]) => [...l]));
  assert.deepEqual([...left.subarray(0, 3)], [1000, 1001, 1002]);
  assert.ok(left.every((v, i) => v === 1000 + i));
  assert.ok(chunks.every(([l, r]) => l.length === 512 && r.every((v, i) => v === -l[i])));
  const idle = runCore({ quanta: 8, connected: false });
  assert.deepEqual(idle.map(([l]) => l.length), [512, 512]);
  assert.ok(idle.every(([l]) => l.every((v) => v === 0)));
});

// A tap opened at frame 5000 whose worklet began `late` frames later and was wired in `unwired`
// frames after that: the late copy fills the wait, so the take is every frame from 5000 on,
// whatever the wait and however the lag falls on the quanta.
for (const [late, lag, n, unwired = null] of [[0, 1024, 128], [300, 1024, 128], [1000, 1024, 128], [90, 1000, 128], [700, 2000, 256], [300, 1024, 128, 0], [300, 1024, 128, 384], [90, 1000, 128, 200]]) {
  const wiring = unwired === null ? '' : `, wired in ${unwired} frames after it began`;
  test(`a worklet ${late} frames late, lag ${lag}, quantum ${n}${wiring}: the take runs on from where the tap opened`, () => {
    const wired = unwired === null ? null : 5000 + late + unwired;
    const chunks = runCore({ block: 512, lag, n, opened: 5000, startsAt: 5000 + late, quanta: Math.ceil((3 * lag) / n), wired });
    const left = chunks.flatMap(([l]) => [...l]);
    assert.ok(left.length >= 2 * lag, `${left.length} frames`);
    const bad = left.findIndex((v, i) => v !== 5000 + i);
    assert.equal(bad, -1, `frame ${bad} holds ${left[bad]}`);
    assert.equal(chunks.bridged, true);
  });
}

// Begun after its late copy had passed the tap's opening: the core says its take is not whole.
test('a worklet later than its lag says it did not reach back to where the tap opened', () => {
  const chunks = runCore({ block: 512, lag: 1024, opened: 5000, startsAt: 5000 + 1500, quanta: 30 });
  assert.equal(chunks.bridged, false);
  assert.equal(runCore({ quanta: 8 }).bridged, true, 'a live tap has nothing to bridge');
});

// A live tap whose processor ran before it was wired in: the take begins where it was wired,
// and the lead says how far that is from the processor's first frame.
for (const unwired of [0, 384, 200]) {
  test(`a live worklet wired in ${unwired} frames after it began holds the signal from there`, () => {
    const chunks = runCore({ startsAt: 1000, quanta: 12, wired: 1000 + unwired });
    const left = chunks.flatMap(([l]) => [...l]);
    assert.equal(chunks.lead, unwired);
    assert.ok(left.length >= 1024);
    const bad = left.findIndex((v, i) => v !== 1000 + unwired + i);
    assert.equal(bad, -1, `frame ${bad} holds ${left[bad]}`);
  });
}

test('an armed core whose mark never comes begins anyway, so its take is never stuck', () => {
  const chunks = runCore({ startsAt: 0, quanta: (1 << 20) / 128 + 8, wired: Infinity });
  assert.equal(chunks.lead, 1 << 20);
  assert.deepEqual(chunks.map(([l]) => l.length), [512, 512]);
});

test('the core takes only sane options', () => {
  for (const options of [{ block: 7 }, { block: 1e9 }, { block: 'x', lag: -1 }, { lag: 1.5 }, null]) {
    const core = new BlockTapCore(options, () => {});
    assert.equal(core.block, 4096);
    assert.equal(core.lag, 0);
  }
});

// --- the page's half ----------------------------------------------------------------------

class FakeWorkletNode {
  constructor(ctx, name, options) {
    Object.assign(this, { context: ctx, name, options, kind: 'worklet', outputs: [] });
    this.port = { sent: [], onmessage: null, postMessage: (m) => this.port.sent.push(m) };
    ctx.created.push(this);
  }
  connect(dest) { this.outputs.push(dest); return dest; }
  disconnect() { this.outputs = []; }
  // One chunk from the audio thread.
  chunk(value, lead = 0, bridged = true) {
    const l = new Float32Array(4096).fill(value);
    this.port.onmessage({ data: { left: l.buffer, right: l.slice().buffer, lead, bridged } });
  }
}

function liveContext({ load = () => Promise.resolve() } = {}) {
  const ctx = new FakeAudioContext({ state: 'running' });
  const loads = [];
  ctx.audioWorklet = { addModule: (url) => { loads.push(url); return load(url); } };
  ctx.createConstantSource = () => {
    const node = ctx.createGain();
    node.kind = 'constant';
    node.offset = { value: 0 };
    node.start = () => { node.started = true; };
    node.stop = () => { node.stopped = true; };
    return node;
  };
  return { ctx, loads, source: ctx.createGain() };
}

async function withWorklets(fn) {
  const had = globalThis.AudioWorkletNode;
  globalThis.AudioWorkletNode = FakeWorkletNode;
  try { await fn(); } finally { globalThis.AudioWorkletNode = had; }
}

test('offline, or without worklets, no module is loaded and taps are script processors', async () => {
  await withWorklets(async () => {
    const offline = new FakeAudioContext();
    offline.startRendering = () => {};
    offline.audioWorklet = { addModule: () => { throw new Error('not offline'); } };
    const bare = new FakeAudioContext();
    for (const ctx of [offline, bare]) {
      assert.equal(await loadTapWorklet(ctx), false);
      assert.equal(openTap(ctx, ctx.createGain(), () => {}).kind, 'script');
    }
  });
});

test('a loaded module makes worklet taps: blocks arrive through the port, close stops and detaches', async () => {
  await withWorklets(async () => {
    const { ctx, loads, source } = liveContext();
    await Promise.all([loadTapWorklet(ctx), loadTapWorklet(ctx)]);
    assert.equal(loads.length, 1, 'one load per context');
    assert.match(loads[0], /tap-processor\.js$/);
    assert.equal(tapWorkletReady(ctx), true);
    const seen = [];
    const tap = openTap(ctx, source, (t) => seen.push(t.frames));
    assert.equal(tap.kind, 'worklet');
    const [node] = ctx.nodesOf('worklet');
    assert.equal(node.name, 'block-tap');
    assert.deepEqual(node.options.processorOptions, { block: 4096, lag: 0, armed: true });
    assert.ok(source.outputs.includes(node));
    const [arm] = ctx.nodesOf('constant');
    assert.ok(arm.started && arm.outputs.includes(node), 'the mark that the inputs are in');
    assert.equal(ctx.nodesOf('scriptProcessor').length, 0);
    const opened = tap.start;
    node.chunk(1, 480);
    node.chunk(2, 960);
    assert.equal(tap.start, opened + 480 / 48000, 'the take begins where the processor was wired in');
    node.port.onmessage({ data: { left: new ArrayBuffer(8), right: new ArrayBuffer(8) } });
    node.port.onmessage({ data: 'nonsense' });
    assert.deepEqual(seen, [4096, 8192], 'only whole blocks count');
    const onmessage = node.port.onmessage;
    closeTap(tap);
    assert.deepEqual(node.port.sent, ['close']);
    assert.ok(!source.outputs.includes(node));
    assert.ok(arm.stopped && !arm.outputs.length);
    onmessage({ data: { left: new Float32Array(4096).buffer, right: new Float32Array(4096).buffer } });
    assert.equal(tap.frames, 8192, 'a block in flight at the close is not taken');
    const buf = joinBlocks(ctx, tap, 4000, 4200);
    assert.deepEqual([buf.getChannelData(0)[95], buf.getChannelData(0)[96], buf.getChannelData(1)[150]], [1, 2, 2]);
  });
});

test('a module that fails to load warns once and leaves script processors', async () => {
  await withWorklets(async () => {
    const { ctx, source } = liveContext({ load: () => Promise.reject(new Error('404')) });
    const warnings = [];
    const onError = (m) => warnings.push(m);
    assert.deepEqual(await Promise.all([loadTapWorklet(ctx, { onError }), loadTapWorklet(ctx, { onError })]), [false, false]);
    assert.equal(warnings.length, 1);
    assert.match(warnings[0], /^the tap worklet did not load, taps use a script processor: ./);
    const tap = openTap(ctx, source, () => {});
    assert.equal(tap.kind, 'script');
    assert.equal(ctx.nodesOf('delay').length, 0, 'no late line once the module failed');
  });
});

// Until the bridge settles the script processor's blocks are held aside, uncounted: no caller
// closes a take on them. [module arrives after (s), the processor reached back to the tap's start]
test('a tap opened while the module loads hands over to a worklet fed the late line, or keeps its script take', async () => {
  await withWorklets(async () => {
    for (const [arrivesAfter, bridged] of [[0.1, true], [1.5, true], [LAG_SECONDS - 0.2, true], [0.3, false]]) {
      const label = `arriving after ${arrivesAfter} s${bridged ? '' : ', begun too late'}`;
      let loaded;
      const { ctx, source } = liveContext({ load: () => new Promise((resolve) => { loaded = resolve; }) });
      ctx.currentTime = 2;
      const loading = loadTapWorklet(ctx);
      const seen = [];
      const tap = openTap(ctx, source, (t) => seen.push(t.frames));
      assert.equal(tap.kind, 'script');
      const [proc] = ctx.nodesOf('scriptProcessor');
      proc.deliver(new Float32Array(4096).fill(9));
      assert.deepEqual([tap.frames, seen], [0, []], `${label}: held aside while the bridge may come`);
      const [line, markLine] = ctx.nodesOf('delay');
      assert.ok(source.outputs.includes(line));
      const lag = Math.ceil((LAG_SECONDS * 48000) / 128) * 128;
      assert.equal(line.delayTime.value, lag / 48000);
      assert.equal(ctx.nodesOf('constant')[0].started, true);
      await new Promise((r) => setImmediate(r)); // the module is asked for
      ctx.currentTime += arrivesAfter;
      loaded();
      await loading;
      await Promise.resolve();
      const nodes = ctx.nodesOf('worklet');
      if (arrivesAfter > LAG_SECONDS - 0.5) {
        assert.equal(nodes.length, 0, `${label}: too late to bridge`);
        assert.ok(!source.outputs.includes(line));
        assert.deepEqual([tap.frames, seen], [4096, [4096]], `${label}: the script processor's take is the take`);
        proc.deliver(new Float32Array(4096).fill(8));
        assert.equal(tap.frames, 8192);
        continue;
      }
      const [node] = nodes;
      assert.deepEqual(node.options.processorOptions, { block: 4096, lag, armed: true });
      assert.equal(node.options.numberOfInputs, 4);
      assert.ok(source.outputs.includes(node) && line.outputs.includes(node) && markLine.outputs.includes(node));
      assert.ok(ctx.nodesOf('constant')[1].outputs.includes(node));
      proc.deliver(new Float32Array(4096).fill(7));
      assert.equal(tap.frames, 0, `${label}: still held while the worklet catches up`);
      node.chunk(5, 640, bridged);
      if (!bridged) {
        assert.equal(tap.kind, 'script', `${label}: the script processor keeps the take`);
        assert.deepEqual([tap.frames, tap.blocks[0].map((b) => b[0])], [8192, [9, 7]]);
        assert.ok(!source.outputs.includes(node) && !source.outputs.includes(line));
        continue;
      }
      assert.equal(tap.kind, 'worklet');
      assert.equal(tap.frames, 4096, `${label}: the worklet's first block is the take's first`);
      assert.equal(tap.blocks[0][0][0], 5);
      assert.equal(tap.start, 2, 'the take still begins where the tap opened');
      assert.equal(proc.onaudioprocess, null);
      assert.ok(!source.outputs.includes(proc));
      assert.ok(line.outputs.includes(node), 'the late line stays for the catch-up');
      closeTap(tap);
      assert.ok(!source.outputs.includes(line) && !source.outputs.includes(node));
      assert.equal(ctx.nodesOf('constant')[0].stopped, true);
    }
  });
});

test('a tap closed before its bridge settles keeps what the script processor caught', async () => {
  await withWorklets(async () => {
    const { ctx, source } = liveContext({ load: () => new Promise(() => {}) });
    loadTapWorklet(ctx);
    const tap = openTap(ctx, source, () => {});
    const [proc] = ctx.nodesOf('scriptProcessor');
    proc.deliver(new Float32Array(4096).fill(3));
    closeTap(tap);
    assert.deepEqual([tap.frames, tap.blocks[0].length, tap.blocks[0][0][0]], [4096, 1, 3]);
  });
});
