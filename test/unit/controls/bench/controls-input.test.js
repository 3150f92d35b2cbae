import { test } from 'node:test';
import assert from 'node:assert/strict';
import { benchHarness, settle } from './controls-harness.js';
import { AudioInputController } from '../../../../web/src/audio/input/audio-input.js';
import { noise } from '../../../support/seeded-noise.js';

// The line-in controller over the engine, its platform answered by the test.
function lineIn(h, { devices = [], open = async () => {} } = {}) {
  const { audio } = h;
  audio.openInput = async (id) => {
    await open(id);
    audio.inputOpen = true;
  };
  audio.closeInput = () => { audio.inputOpen = false; };
  audio.listInputDevices = async () => devices;
  audio.inputMeter = () => 0.1;
  const delivered = [];
  const ctl = new AudioInputController(audio, { storage: null, mediaDevices: null, deliver: async (bytes, name) => { delivered.push(name); return { name }; } });
  return { ctl, delivered };
}

const deferred = () => {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { promise, resolve, reject };
};

// A held capture of 3 s at 48 kHz whose samples the test draws.
function heldTake(sample) {
  const x = Float32Array.from({ length: 3 * 48000 }, (_, i) => sample(i));
  return { duration: 3, sampleRate: 48000, length: x.length, numberOfChannels: 1, getChannelData: () => x };
}

async function withBench(fn, { devices, open } = {}) {
  const h = benchHarness();
  try {
    const made = lineIn(h, { devices, open });
    h.input = made.ctl;
    const parts = () => {
      const s = h.section('input');
      const find = (text) => [...s.querySelectorAll('button')].find((b) => b.textContent === text);
      return {
        s, find,
        status: () => s.querySelector('.bench-input-status').textContent,
        badge: () => s.querySelector('.bench-held').textContent,
        select: () => s.querySelector('select'),
        capture: () => s.querySelector('.bench-capture'),
      };
    };
    await fn({ h, ctl: made.ctl, delivered: made.delivered, parts });
  } finally {
    h.close();
  }
}

test('CAPTURE with no input and permission refused: the refusal line, the badge as it was', async () => {
  const refused = Object.assign(new Error('denied'), { name: 'NotAllowedError' });
  await withBench(async ({ h, parts }) => {
    h.build();
    const p = parts();
    assert.equal(p.status(), 'READY TO CAPTURE');
    assert.equal(p.badge(), 'NO HELD CAPTURE');
    p.capture().click();
    await settle();
    assert.equal(p.status(), 'CAPTURE REFUSED — no device or permission');
    assert.equal(p.badge(), 'NO HELD CAPTURE');
    assert.equal(p.capture().textContent, '● CAPTURE INPUT · 3s');
    assert.equal(p.capture().disabled, false);
  }, { open: async () => { throw refused; } });
});

test('ARM reads the devices as text; an unnamed second input is INPUT 2', async () => {
  const devices = [{ deviceId: 'mic-1', label: '<img src=x onerror=alert(1)> Desk mic' }, { deviceId: 'mic-2', label: '' }];
  await withBench(async ({ h, ctl, parts }) => {
    h.build();
    const p = parts();
    assert.deepEqual([...p.select().options].map((o) => o.textContent), ['ARM TO READ INPUT DEVICES']);
    p.find('ARM').click();
    await settle();
    assert.equal(ctl.armed, true);
    assert.deepEqual([...p.select().options].map((o) => o.textContent), ['SYSTEM DEFAULT INPUT', '<img src=x onerror=alert(1)> Desk mic', 'INPUT 2']);
    assert.equal(p.s.querySelector('img'), null);
    assert.equal(p.s.querySelector('.bench-source').textContent, 'INPUT SOURCE · SYSTEM DEFAULT · ARMED');
    assert.ok(p.find('DISARM'));
    assert.equal(p.find('MONITOR · OFF').disabled, false);
    assert.equal(p.find('RECORD FIELD WAV').disabled, false);
    assert.equal(p.find('STOP WAV').disabled, true);
    h.timers.advance(120);
    assert.equal(p.s.querySelector('.bench-input-db').textContent, '-20 dB');
  }, { devices });
});

test('the capture counts down, completes, holds; a second click does nothing; a later line is never overwritten', async () => {
  await withBench(async ({ h, parts }) => {
    const take = deferred();
    let calls = 0;
    h.audio.captureInput = () => { calls += 1; return take.promise; };
    h.audio.previewCapture = () => true;
    h.build();
    const p = parts();
    p.capture().click();
    await settle();
    p.capture().click();
    await settle();
    assert.equal(calls, 1);
    assert.equal(p.status(), 'RECORDING · 3.0s');
    h.timers.advance(100);
    assert.equal(p.status(), 'RECORDING · 2.9s');
    assert.equal(p.capture().textContent, '● 2.9s');
    h.timers.advance(5000);
    assert.equal(p.status(), 'RECORDING · 0.0s');
    take.resolve({ duration: 3 });
    await settle();
    assert.equal(p.status(), 'CAPTURE COMPLETE');
    assert.equal(p.badge(), 'HELD INPUT CAPTURE · TEMPORARY');
    assert.equal(p.capture().textContent, '● CAPTURE INPUT · 3s');
    h.timers.advance(350);
    assert.equal(p.status(), 'READY TO PREVIEW OR PLACE');
    // Again, with a line written inside the 350 ms.
    h.audio.captureInput = async () => ({ duration: 3 });
    p.capture().click();
    await settle();
    assert.equal(p.status(), 'CAPTURE COMPLETE');
    p.find('► PREVIEW CAPTURE').click();
    assert.equal(p.status(), 'PREVIEW READY · ENGAGE OUTPUT TO HEAR IT');
    h.timers.advance(400);
    assert.equal(p.status(), 'PREVIEW READY · ENGAGE OUTPUT TO HEAR IT');
    h.build();
    assert.equal(parts().badge(), 'NO HELD CAPTURE', 'a rebuild drops the held capture');
  });
});

test('a capture that fails stops its countdown', async () => {
  await withBench(async ({ h, parts }) => {
    const take = deferred();
    h.audio.captureInput = () => take.promise;
    h.build();
    const p = parts();
    p.capture().click();
    await settle();
    h.timers.advance(300);
    take.reject(new Error('device gone'));
    await settle();
    assert.equal(p.status(), 'CAPTURE REFUSED — no device or permission');
    h.timers.advance(1000);
    assert.equal(p.status(), 'CAPTURE REFUSED — no device or permission');
  });
});

test('placements of the held capture, one at a time; without a capture a file is asked for', async () => {
  await withBench(async ({ h, parts }) => {
    h.audio.captureInput = async () => heldTake(() => 0.5);
    h.audio._build();
    h.audio.ctx.decodeAudioData = async () => { throw new Error('cannot decode'); };
    h.build();
    let p = parts();
    // No capture: the chooser opens, and the chosen file's name comes back as text.
    const chooser = p.s.querySelector('input[type=file]');
    let opened = 0;
    chooser.click = () => { opened += 1; };
    p.find('LOOP AS LAYER').click();
    assert.equal(opened, 1);
    Object.defineProperty(chooser, 'files', { configurable: true, value: [{ name: '<b>noise</b>.wav', arrayBuffer: async () => new ArrayBuffer(4800) }] });
    chooser.dispatchEvent(new h.win.Event('change'));
    await settle();
    assert.equal(p.status(), 'UNREADABLE RECORDING');
    h.audio.ctx.decodeAudioData = async () => {
      const b = h.audio.ctx.createBuffer(1, 48000, 48000);
      b.getChannelData(0).set(Float32Array.from({ length: 48000 }, (_, i) => Math.sin(i / 9)));
      return b;
    };
    p.find('LOOP AS LAYER').click();
    chooser.dispatchEvent(new h.win.Event('change'));
    await settle();
    assert.equal(p.status(), 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD · <b>noise</b>.wav');
    assert.equal(p.s.querySelector('.bench-input-status b'), null);
    assert.deepEqual([h.audio.bedActive, h.audio.bedName], [true, '<b>noise</b>.wav']);
    const bed = deferred();
    let beds = 0;
    h.audio.bedFromBuffer = () => { beds += 1; return bed.promise; };
    h.audio.chamberFromBuffer = () => {};

    // The engine's own fingerprint of the held capture: noise has no pitch, a held note does.
    const sculpt = h.audio.sculpt;
    const hiss = noise(3 * 48000, 7);
    h.audio.captureInput = async () => heldTake((i) => hiss[i]);
    p.capture().click();
    await settle();
    p = parts();
    p.find('PLAY AS INSTRUMENT').click();
    await settle();
    assert.equal(p.status(), 'NO STABLE PITCH — capture ONE held note, dry (no reverb)');
    assert.deepEqual(h.audio.sculpt, sculpt, 'no pitch: the wave stays as it was');
    h.audio.captureInput = async () => heldTake((i) => Math.sin((2 * Math.PI * 375 * i) / 48000) + 0.5 * Math.sin((2 * Math.PI * 750 * i) / 48000));
    p.capture().click();
    await settle();
    p.find('PLAY AS INSTRUMENT').click();
    await settle();
    assert.equal(p.status(), 'PLACED AS INSTRUMENT · SHAPING CONTINUES IN THE CURRENT FIELD · fundamental 375 Hz');
    assert.deepEqual(h.audio.sculpt.slice(0, 3).map((v) => Math.round(v * 10) / 10), [1, 0.5, 0]);
    p.find('LOOP AS LAYER').click();
    p.find('LOOP AS LAYER').click();
    p.find('USE AS SPACE · EXPERIMENTAL').click();
    await settle();
    assert.equal(beds, 1, 'a placement while one runs does nothing');
    bed.resolve(true);
    await settle();
    assert.equal(p.status(), 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD');
    p.find('USE AS SPACE · EXPERIMENTAL').click();
    await settle();
    assert.equal(p.status(), 'PLACED AS SPACE · SHAPING CONTINUES IN THE CURRENT FIELD');
    assert.equal(p.badge(), 'HELD INPUT CAPTURE · TEMPORARY', 'a placement keeps the capture');
  });
});

test('INPUT while not monitoring only remembers the level; RECORD and STOP go through the controller', async () => {
  await withBench(async ({ h, ctl, delivered, parts }) => {
    h.audio.startTape = () => true;
    let take = Float32Array.from([0, 0.25, -0.25, 0, 0, 0, 0, 0]);
    h.audio.endTape = async () => ({ numberOfChannels: 1, sampleRate: 8000, length: 8, getChannelData: () => take });
    let gain = null;
    h.audio.setInputLevel = (v) => { gain = v; };
    h.build();
    const p = parts();
    const input = [...p.s.querySelectorAll('.bench-slider')].find((r) => r.textContent.startsWith('INPUT')).querySelector('input');
    input.value = '120';
    input.dispatchEvent(new h.win.Event('input'));
    assert.equal(ctl.monitorLevel, 1.2);
    assert.equal(gain, null, 'nothing becomes audible');
    p.find('ARM').click();
    await settle();
    assert.equal(h.audio.engaged, false, 'armed at standby');
    p.find('RECORD FIELD WAV').click();
    assert.equal(ctl.recording, true);
    assert.equal(h.audio.engaged, true, 'the field comes up for the take');
    assert.ok(p.find('RECORDING FIELD WAV').classList.contains('taping'));
    p.find('STOP WAV').click();
    await settle();
    assert.equal(delivered.length, 1);
    assert.match(p.status(), /^FILED · rararevi-input-/);
    // A take of pure silence is neither filed nor called filed.
    take = new Float32Array(8);
    p.find('RECORD FIELD WAV').click();
    p.find('STOP WAV').click();
    await settle();
    assert.equal(delivered.length, 1);
    assert.equal(p.status(), 'THE TAKE WAS SILENT · NOTHING FILED');
    assert.equal(p.find('RECORD FIELD WAV').disabled, false);
  });
});

test('DISARM during a capture ends it; the line says so, and an earlier capture stays held', async () => {
  await withBench(async ({ h, ctl, parts }) => {
    const ended = () => Object.assign(new Error('The input closed during the capture.'), { name: 'CaptureEndedError' });
    let take = null;
    h.audio.captureInput = () => { take = deferred(); return take.promise; };
    const close = h.audio.closeInput;
    h.audio.closeInput = () => { close(); if (take) take.reject(ended()); };
    h.build();
    const p = parts();
    p.find('ARM').click();
    await settle();
    for (const [first, line, badge] of [
      [true, 'INPUT DISARMED · TRACKS RELEASED · CAPTURE ENDED · NOTHING HELD', 'NO HELD CAPTURE'],
      [false, 'INPUT DISARMED · TRACKS RELEASED · CAPTURE ENDED · THE EARLIER CAPTURE IS STILL HELD', 'HELD INPUT CAPTURE · TEMPORARY'],
    ]) {
      if (!first) {
        // A whole capture first, then one that DISARM ends.
        p.capture().click();
        await settle();
        take.resolve({ duration: 3 });
        take = null;
        await settle();
        assert.equal(p.badge(), 'HELD INPUT CAPTURE · TEMPORARY');
        assert.equal(ctl.armed, true, 'CAPTURE armed the input itself');
      }
      p.capture().click();
      await settle();
      h.timers.advance(1200);
      assert.equal(p.status(), 'RECORDING · 1.8s');
      assert.equal(p.find('DISARM').disabled, false, 'DISARM can end the capture');
      assert.equal(p.select().disabled, true, 'the device stays as it is during a capture');
      p.find('DISARM').click();
      await settle();
      assert.equal(ctl.armed, false);
      assert.equal(p.status(), line);
      assert.equal(p.badge(), badge);
      assert.equal(p.capture().textContent, '● CAPTURE INPUT · 3s');
      h.timers.advance(1000);
      assert.equal(p.status(), line, 'nothing overwrites it');
      take = null;
    }
  });
});

test('a file over the size limit is refused unread; one too short is refused; the field stays as it was', async () => {
  await withBench(async ({ h, parts }) => {
    h.build();
    const p = parts();
    const chooser = p.s.querySelector('input[type=file]');
    chooser.click = () => {};
    let reads = 0;
    const choose = (file) => {
      Object.defineProperty(chooser, 'files', { configurable: true, value: [file] });
      chooser.dispatchEvent(new h.win.Event('change'));
    };
    const field = () => JSON.stringify([h.audio.bedActive, h.audio.bedName, h.audio.chamberIR, h.audio.sculpt]);
    const before = field();
    for (const label of ['LOOP AS LAYER', 'USE AS SPACE · EXPERIMENTAL', 'PLAY AS INSTRUMENT']) {
      p.find(label).click();
      choose({ name: 'huge.wav', size: 230.4e6, arrayBuffer: async () => { reads += 1; return new ArrayBuffer(8); } });
      await settle();
      assert.equal(p.status(), 'NOT PLACED · FILE TOO LARGE: 230.4 MB, THE LIMIT IS 64 MB · huge.wav', label);
    }
    assert.equal(reads, 0, 'its bytes are never read');
    // One frame: the engine decodes it and refuses it.
    h.audio._build();
    h.audio.ctx.decodeAudioData = async () => {
      const b = h.audio.ctx.createBuffer(2, 1, 48000);
      b.getChannelData(0)[0] = 0.5;
      return b;
    };
    const WANT = {
      'LOOP AS LAYER': 'NOT PLACED · TOO SHORT TO LOOP AS LAYER: 1 FRAME, AT LEAST 0.5 s · one.wav',
      'USE AS SPACE · EXPERIMENTAL': 'NOT PLACED · TOO SHORT TO USE AS SPACE: 1 FRAME, AT LEAST 0.1 s · one.wav',
      'PLAY AS INSTRUMENT': 'NOT PLACED · TOO SHORT TO PLAY AS INSTRUMENT: 1 FRAME, AT LEAST 0.6 s · one.wav',
    };
    for (const [label, line] of Object.entries(WANT)) {
      p.find(label).click();
      choose({ name: 'one.wav', size: 48, arrayBuffer: async () => new ArrayBuffer(48) });
      await settle();
      assert.equal(p.status(), line);
    }
    assert.equal(field(), before);
  });
});

// The bed writes its seam fade into what it loops: the bench hands it a copy of the capture it
// keeps, so the held capture can be placed again, another way, as it was.
test('LOOP AS LAYER of the held capture leaves the capture as it was', async () => {
  await withBench(async ({ h, parts }) => {
    h.audio._build();
    const held = h.audio.ctx.createBuffer(1, 3 * 48000, 48000);
    held.getChannelData(0).fill(0.5);
    h.audio.captureInput = async () => held;
    h.build();
    const p = parts();
    p.capture().click();
    await settle();
    p.find('LOOP AS LAYER').click();
    await settle();
    assert.equal(p.status(), 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD');
    const looped = h.audio._bed.buffer.getChannelData(0);
    assert.deepEqual([looped[0], looped[looped.length - 1]], [0, 0], 'the loop has its seam fade');
    assert.ok(held.getChannelData(0).every((v) => v === 0.5), 'the held capture is untouched');
  });
});
