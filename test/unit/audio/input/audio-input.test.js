import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AudioInputController, INPUT_DEVICE_KEY, INPUT_STATUS as S, recordingName } from '../../../../web/src/audio/input/audio-input.js';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { FakeAudioContext, targetOf } from '../../../support/fake-audio-context.js';

class FakeTrack extends EventTarget {
  constructor(deviceId) { super(); this.deviceId = deviceId; this.stopped = false; }
  getSettings() { return { deviceId: this.deviceId }; }
  stop() { this.stopped = true; }
  end() { this.dispatchEvent(new Event('ended')); }
}

// The platform's media devices: a list of inputs, a permission switch, the asks it received.
class FakeMediaDevices extends EventTarget {
  constructor(ids = ['default', 'usb-1']) {
    super();
    this.ids = ids;
    this.denied = false;
    this.asks = [];
    this.tracks = [];
  }
  async getUserMedia(c) {
    this.asks.push(c);
    if (this.denied) throw Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' });
    const want = c.audio.deviceId && c.audio.deviceId.exact;
    if (want && !this.ids.includes(want)) throw Object.assign(new Error('no such device'), { name: 'OverconstrainedError' });
    const track = new FakeTrack(want || this.ids[0]);
    this.tracks.push(track);
    return { getAudioTracks: () => [track], getTracks: () => [track] };
  }
  async enumerateDevices() {
    return [...this.ids.map((id) => ({ kind: 'audioinput', deviceId: id, label: `<b>${id}</b>`, groupId: 'g' })), { kind: 'videoinput', deviceId: 'cam' }];
  }
  change() { this.dispatchEvent(new Event('devicechange')); }
}

function memoryStorage(init = {}) {
  const m = new Map(Object.entries(init));
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)), removeItem: (k) => m.delete(k), m };
}

function rig({ stored = {}, deliver } = {}) {
  const ctx = new FakeAudioContext();
  const md = new FakeMediaDevices();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {}, mediaDevices: md });
  const storage = memoryStorage(stored);
  const filed = [];
  const ctl = new AudioInputController(engine, {
    storage, mediaDevices: md, now: () => new Date('2026-12-17T09:30:42.123Z'),
    deliver: deliver || (async (bytes, name) => { filed.push({ bytes, name }); return { path: `/r/${name}`, name, renamed: false }; }),
  });
  const seen = [];
  ctl.setListener((s) => seen.push(s.status));
  const block = () => {
    ctx.currentTime += 4096 / 48000;
    for (const p of ctx.nodesOf('scriptProcessor')) p.deliver(new Float32Array(4096).fill(0.25));
  };
  return { ctx, md, engine, storage, ctl, filed, seen, block };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

test('the engine opens a music signal: no voice processing, two channels, the exact device', async () => {
  const { engine, md } = rig();
  await assert.rejects(engine.listInputDevices(), /Input permission is required before listing devices\./);
  await engine.openInput('usb-1');
  assert.deepEqual(md.asks[0], { audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 2, deviceId: { exact: 'usb-1' } }, video: false });
  assert.equal(engine.inputOpen, true);
  assert.equal(engine.inputDeviceId, 'usb-1');
  const src = engine.ctx.nodesOf('mediaStreamSource')[0];
  assert.ok(src.outputs.includes(engine.nodes.inputGain), 'enters before the filter');
  assert.equal(targetOf(engine.nodes.inputGain.gain), 0.7);
  await engine.openInput('usb-1');
  assert.equal(md.asks.length, 1, 'the same device again: nothing happens');
  assert.deepEqual((await engine.listInputDevices()).map((d) => d.deviceId), ['default', 'usb-1']);
  md.tracks[0].end();
  assert.equal(engine.inputOpen, false, 'a vanished device closes the input');
  assert.equal(targetOf(engine.nodes.inputGain.gain), 0);
});

test('the controller: states and status words from arming to filing', async () => {
  const { ctl, engine, filed, block } = rig();
  assert.equal(ctl.status, S.IDLE);
  assert.throws(() => ctl.toggleMonitor(), /Arm an input before monitoring\./);
  assert.throws(() => ctl.record(), /Arm an input before recording\./);
  await ctl.arm();
  assert.deepEqual([ctl.armed, ctl.monitoring, ctl.busy, ctl.status], [true, false, false, S.ARMED]);
  assert.equal(targetOf(engine.nodes.inputGain.gain), 0, 'arming is silent');
  assert.equal(engine.inputLevel, 0.7, 'the monitor level waits in the engine');
  assert.deepEqual(ctl.devices.map((d) => d.label), ['<b>default</b>', '<b>usb-1</b>'], 'labels kept as plain text');
  assert.equal(ctl.toggleMonitor(), true);
  assert.equal(ctl.status, 'MONITOR ON · USE HEADPHONES — FEEDBACK RISK');
  assert.equal(targetOf(engine.nodes.inputGain.gain), 0.7);
  assert.equal(ctl.toggleMonitor(), false);
  assert.equal(ctl.status, 'ARMED · MONITOR OFF');
  assert.equal(targetOf(engine.nodes.inputGain.gain), 0);
  ctl.record();
  assert.equal(ctl.status, 'RECORDING · PROCESSED ULMA OUTPUT · LOSSLESS PCM');
  assert.throws(() => ctl.record(), /The tape head is already in use\./);
  assert.throws(() => ctl.disarm(), /Stop the recording before disarming\./);
  block(); block();
  const saved = await ctl.stop();
  assert.deepEqual(saved, { path: '/r/rararevi-input-2026-12-17T09-30-42.wav', name: 'rararevi-input-2026-12-17T09-30-42.wav', renamed: false });
  assert.equal(ctl.status, 'FILED · rararevi-input-2026-12-17T09-30-42.wav');
  assert.equal(filed[0].bytes.length, 44 + 2 * 4096 * 4);
  assert.equal(await ctl.stop(), null);
  ctl.disarm();
  assert.deepEqual([ctl.armed, ctl.status, engine.inputOpen, ctl.devices.length], [false, S.DISARMED, false, 0]);
});

test('failures: permission, a missing stored device, an empty take, a renamed file', async () => {
  const denied = rig();
  denied.md.denied = true;
  await assert.rejects(denied.ctl.arm(), /Permission denied/);
  assert.deepEqual([denied.ctl.status, denied.ctl.error, denied.ctl.armed, denied.ctl.busy], [S.DENIED, 'NotAllowedError', false, false]);

  const gone = rig({ stored: { [INPUT_DEVICE_KEY]: 'unplugged' } });
  assert.equal(gone.ctl.selectedDeviceId, 'unplugged');
  await gone.ctl.arm();
  assert.equal(gone.ctl.armed, true);
  assert.equal(gone.ctl.selectedDeviceId, '');
  assert.equal(gone.storage.m.has(INPUT_DEVICE_KEY), false, 'the stored choice is forgotten');
  assert.equal(gone.md.asks[1].audio.deviceId, undefined, 'then the default opened');

  const empty = rig();
  await empty.ctl.arm();
  empty.ctl.record();
  await assert.rejects(empty.ctl.stop(), /The recorder captured no audio\./);
  assert.deepEqual([empty.ctl.status, empty.ctl.error, empty.ctl.recording], [S.DELIVERY_FAILED, 'The recorder captured no audio.', false]);

  const renamed = rig({ deliver: async (b, name) => ({ path: '/r/x', name: name.replace('.wav', ' 2.wav'), renamed: true }) });
  await renamed.ctl.arm();
  renamed.ctl.record();
  renamed.block();
  await renamed.ctl.stop();
  assert.equal(renamed.ctl.status, 'FILED AS rararevi-input-2026-12-17T09-30-42 2.wav');
  assert.equal(recordingName(new Date('2026-01-02T03:04:05.006Z')), 'rararevi-input-2026-01-02T03-04-05.wav');
});

test('device changes: an ended stream, a vanished chosen device, a choice that re-arms', async () => {
  const a = rig();
  await a.ctl.arm();
  a.md.tracks[0].end();
  a.md.change();
  await settle();
  assert.deepEqual([a.ctl.status, a.ctl.error, a.ctl.armed], [S.ACTIVE_REMOVED, 'input-device-removed', false]);

  const b = rig();
  await b.ctl.selectDevice('usb-1');
  assert.equal(b.storage.getItem(INPUT_DEVICE_KEY), 'usb-1');
  await b.ctl.arm();
  assert.equal(b.engine.inputDeviceId, 'usb-1');
  await b.ctl.selectDevice('');
  assert.equal(b.engine.inputDeviceId, 'default', 'armed: closes and arms again on the new choice');
  assert.equal(b.storage.m.has(INPUT_DEVICE_KEY), false);
  await b.ctl.selectDevice('usb-1');
  b.md.ids = ['default'];
  b.md.change();
  await settle();
  assert.deepEqual([b.ctl.status, b.ctl.error, b.ctl.armed, b.engine.inputOpen], [S.SELECTED_REMOVED, 'selected-device-removed', false, false]);
});

test('a tape that reaches its cap is filed at once and the status says why; teardown drops a take', async () => {
  const { ctl, engine, filed, block } = rig();
  engine.tapeLimitSeconds = 0.1;
  await ctl.arm();
  ctl.record();
  for (let i = 0; i < 3; i++) block();
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(ctl.recording, false);
  assert.equal(filed.length, 1);
  assert.equal(filed[0].bytes.length, 44 + 4800 * 4);
  assert.equal(ctl.status, 'TAPE FULL AT 0.1 S · TAKE KEPT · FILED · rararevi-input-2026-12-17T09-30-42.wav');

  ctl.record();
  ctl.teardown();
  assert.deepEqual([engine.taping, engine.inputOpen, ctl.listener], [false, false, null]);
});

test('a device that goes away mid-take: what was caught is filed, the head is freed, the line says so', async () => {
  const NAME = 'rararevi-input-2026-12-17T09-30-42.wav';
  const CASES = [
    ['stream ended, then the device change', 'default', (r) => { r.md.tracks[0].end(); r.md.change(); }, S.ACTIVE_REMOVED, 'input-device-removed'],
    ['stream ended, no device change', 'default', (r) => { r.md.tracks[0].end(); }, S.ACTIVE_REMOVED, 'input-device-removed'],
    ['the chosen device no longer listed', 'usb-1', (r) => { r.md.ids = ['default']; r.md.change(); }, S.SELECTED_REMOVED, 'selected-device-removed'],
  ];
  for (const [label, device, unplug, status, error] of CASES) {
    const r = rig();
    if (device !== 'default') await r.ctl.selectDevice(device);
    await r.ctl.arm();
    r.ctl.record();
    r.block(); r.block();
    unplug(r);
    for (let i = 0; i < 5; i++) await settle();
    assert.equal(r.filed.length, 1, `${label}: the take is filed`);
    assert.equal(r.filed[0].bytes.length, 44 + 2 * 4096 * 4, label);
    assert.deepEqual([r.ctl.status, r.ctl.error], [`${status} · FILED · ${NAME}`, error], label);
    assert.deepEqual([r.ctl.recording, r.ctl.armed, r.ctl.busy, r.engine.taping, r.engine.inputOpen], [false, false, false, false, false], label);
    r.md.ids = ['default', 'usb-1'];
    await r.ctl.selectDevice('');
    await r.ctl.arm();
    assert.doesNotThrow(() => r.ctl.record(), `${label}: the head is free for the next take`);
  }
});

test('a chosen device that fails to open: the default is armed and the line says so', async () => {
  const r = rig({ stored: { [INPUT_DEVICE_KEY]: 'unplugged' } });
  await r.ctl.arm();
  assert.deepEqual([r.ctl.armed, r.ctl.status, r.ctl.error], [true, S.FELL_BACK, 'selected-device-unavailable']);
  r.ctl.toggleMonitor();
  assert.equal(r.ctl.status, 'MONITOR ON · USE HEADPHONES — FEEDBACK RISK');
});

test('RECORD at standby brings the field up through the page; a take of pure silence is not filed', async () => {
  const ctx = new FakeAudioContext();
  const md = new FakeMediaDevices();
  const engine = new AudioEngine({ createContext: () => ctx, warn: () => {}, mediaDevices: md });
  const filed = [];
  let engaged = 0;
  const ctl = new AudioInputController(engine, {
    storage: memoryStorage(), mediaDevices: md, now: () => new Date('2026-12-17T09:30:42.123Z'),
    deliver: async (bytes, name) => { filed.push(name); return { name }; },
    engage: () => { engaged += 1; engine.engage(); },
  });
  const block = (v) => {
    ctx.currentTime += 4096 / 48000;
    for (const p of ctx.nodesOf('scriptProcessor')) p.deliver(new Float32Array(4096).fill(v));
  };
  await ctl.arm();
  assert.equal(engine.engaged, false, 'arming leaves the field at standby');
  ctl.record();
  assert.deepEqual([engaged, engine.engaged], [1, true], 'the page brought the field up');
  block(0); block(0);
  assert.equal(await ctl.stop(), null);
  assert.deepEqual([ctl.status, ctl.error, filed.length], ['THE TAKE WAS SILENT · NOTHING FILED', 'silent-take', 0]);
  ctl.record();
  assert.equal(engaged, 1, 'engaged already: nothing to bring up');
  block(0); block(0.001);
  assert.equal((await ctl.stop()).name, 'rararevi-input-2026-12-17T09-30-42.wav');
  assert.deepEqual(filed, ['rararevi-input-2026-12-17T09-30-42.wav']);
  // A silent take ended by the tape's cap says both.
  engine.tapeLimitSeconds = 0.1;
  ctl.record();
  for (let i = 0; i < 3; i++) block(0);
  for (let i = 0; i < 5; i++) await settle();
  assert.equal(ctl.status, 'TAPE FULL AT 0.1 S · TAKE KEPT · THE TAKE WAS SILENT · NOTHING FILED');
  assert.equal(filed.length, 1);
});

// A refused permission says nothing about the device: the chosen one is kept, stored, and asked
// for once; the user is not asked again for the default.
test('a permission denied with a chosen device keeps the choice and asks once', async () => {
  const r = rig({ stored: { [INPUT_DEVICE_KEY]: 'usb-1' } });
  r.md.denied = true;
  await assert.rejects(r.ctl.arm(), /Permission denied/);
  assert.deepEqual([r.ctl.status, r.ctl.armed], [S.DENIED, false]);
  assert.equal(r.ctl.selectedDeviceId, 'usb-1');
  assert.equal(r.storage.getItem(INPUT_DEVICE_KEY), 'usb-1');
  assert.deepEqual(r.md.asks.map((c) => c.audio.deviceId), [{ exact: 'usb-1' }]);
  r.md.denied = false;
  await r.ctl.arm();
  assert.equal(r.md.tracks[0].deviceId, 'usb-1', 'granted, the chosen device opens');
});

// The controller holds its own monitor level to 0..1.5, whether or not the engine's setter runs.
test('the monitor level is held to 0..1.5 by the controller itself', async () => {
  const r = rig();
  for (const [given, held] of [[3, 1.5], [1.5, 1.5], [1.2, 1.2], [-1, 0], ['x', 0]]) {
    assert.equal(r.ctl.setMonitorLevel(given), held, `${given} at rest`);
    assert.equal(r.engine.inputLevel, held, `${given}: the engine records it`);
  }
  await r.ctl.arm();
  r.ctl.toggleMonitor();
  assert.equal(r.ctl.setMonitorLevel(9), 1.5);
  assert.equal(r.ctl.monitorLevel, 1.5);
  assert.equal(targetOf(r.engine.nodes.inputGain.gain), 1.5);
});
