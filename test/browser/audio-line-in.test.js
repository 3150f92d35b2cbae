// The line-in against Chromium's fake microphone playing a 330 Hz tone the test writes: the
// capture, the raw meter, and an input recording filed as a WAV that real readers accept.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchBrowser } from '../support/browser.js';
import { writeToneWav } from '../support/tone-wav.js';

const RATE = 48000;

let dir;
let b;
let page;
before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-line-in-'));
  const wav = path.join(dir, 'tone-330.wav');
  writeToneWav(wav, { rate: RATE });
  b = await launchBrowser({ args: [`--use-file-for-fake-audio-capture=${wav}`] });
  ({ page } = await b.open('/test/pages/listen.html'));
});
after(async () => {
  await b.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('captureInput(3) returns at least 3 s whose peak is at 330 Hz; the raw meter reads the input', async () => {
  const r = await page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const engine = new AudioEngine({ createContext: () => new AudioContext({ sampleRate: 48000 }) });
    engine.engage();
    await engine.openInput();
    const buf = await engine.captureInput(3);
    const meter = engine.inputMeter();
    const L = buf.getChannelData(0);
    const start = Math.floor(buf.length / 3);
    const peak = M.peakFrequency(L, buf.sampleRate, 100, 1000, 0.5, start, buf.length).freq;
    const devices = await engine.listInputDevices();
    engine.closeInput();
    return { seconds: buf.duration, frames: buf.length, channels: buf.numberOfChannels, peak, meter, devices: devices.length, open: engine.inputOpen };
  });
  assert.ok(r.seconds >= 3, `captured ${r.seconds} s`);
  assert.equal(r.frames % 4096, 0, 'whole blocks');
  assert.equal(r.channels, 2);
  assert.ok(Math.abs(r.peak - 330) < 1, `peak at ${r.peak} Hz`);
  assert.ok(r.meter > 0, `meter ${r.meter}`);
  assert.ok(r.devices >= 1);
  assert.equal(r.open, false);
});

test('an input recording files a WAV that soxi and Python read at the context rate', async () => {
  const r = await page.evaluate(async () => {
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const { AudioInputController } = await import('/web/src/audio/input/audio-input.js');
    const engine = new AudioEngine({ createContext: () => new AudioContext({ sampleRate: 48000 }) });
    engine.engage();
    let filed = null;
    const ctl = new AudioInputController(engine, {
      storage: null,
      deliver: async (bytes, name) => { filed = { bytes: Array.from(bytes), name }; return { path: `/recordings/${name}`, name, renamed: false }; },
    });
    await ctl.arm();
    ctl.toggleMonitor();
    ctl.record();
    // Wait on the tape itself, not on wall time: half a second of frames caught.
    await new Promise((resolve) => {
      const check = () => (engine._tape.tap.frames >= 24000 ? resolve() : setTimeout(check, 20));
      check();
    });
    const saved = await ctl.stop();
    const status = ctl.status;
    ctl.teardown();
    return { filed, saved, status, rate: engine.ctx.sampleRate };
  });
  assert.match(r.status, /^FILED · rararevi-input-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.wav$/);
  const file = path.join(dir, r.filed.name);
  fs.writeFileSync(file, Buffer.from(r.filed.bytes));
  assert.equal(execFileSync('soxi', ['-r', file]).toString().trim(), String(r.rate));
  assert.equal(execFileSync('soxi', ['-c', file]).toString().trim(), '2');
  const py = execFileSync('python3', ['-c', 'import sys,wave; w=wave.open(sys.argv[1]); print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes())', file]).toString().trim().split(' ').map(Number);
  assert.equal(py[0], r.rate);
  assert.deepEqual(py.slice(1, 3), [2, 2]);
  assert.ok(py[3] >= 24000, `${py[3]} frames`);
});
