// The bench's input section on the real page against Chromium's fake microphone playing a
// 330 Hz tone with two partials the test writes: arm, meter, capture, preview, the capture placed
// as the sculpt wave (its partials heard at other pitches), as a bed (heard
// at the tone's pitch in the output) and as the chamber (the tail lengthens), and the field
// recorded to a WAV that Python reads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openInputBench, INPUT_SECTION } from '../support/input-bench.js';

const RATE = 48000;
// The microphone's tone: 330 Hz with two upper partials, the fingerprint INSTRUMENT must keep.
const HARMONICS = [1, 0.5, 0.25];

let bench;
let dir;
let page;
let statusIs;
let button;
before(async () => {
  bench = await openInputBench('ulma-bench-input-', { rate: RATE, harmonics: HARMONICS });
  ({ dir, page, statusIs, button } = bench);
});
after(async () => { await bench.close(); });

const section = INPUT_SECTION;


test('ARM, the meter above 0, CAPTURE, PREVIEW: the held capture', async () => {
  await button('ARM').click();
  await page.waitForFunction((sel) => / · ARMED$/.test(document.querySelector(`${sel} .bench-source`).textContent), section);
  await page.waitForFunction((sel) => document.querySelector(`${sel} .bench-input-db`).textContent.endsWith(' dB')
    && parseFloat(document.querySelector(`${sel} .bench-input-bar`).style.width) > 0, section);
  await button('CAPTURE INPUT').click();
  await page.waitForFunction((sel) => /^RECORDING · \d\.\ds$/.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
  await statusIs('READY TO PREVIEW OR PLACE');
  assert.equal(await page.textContent(`${section} .bench-held`), 'HELD INPUT CAPTURE · TEMPORARY');
  await button('PREVIEW CAPTURE').click();
  await statusIs('PREVIEW READY · ENGAGE OUTPUT TO HEAR IT');
});

test('PLAY AS INSTRUMENT: the held tone becomes the sculpt wave, heard at the played pitches with its partials', async () => {
  await button('PLAY AS INSTRUMENT').click();
  await page.waitForFunction((sel) => /^PLACED AS INSTRUMENT · /.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
  const line = await page.textContent(`${section} .bench-input-status`);
  const m = /^PLACED AS INSTRUMENT · SHAPING CONTINUES IN THE CURRENT FIELD · fundamental (\d+(?:\.\d+)?) Hz$/.exec(line);
  assert.ok(m, line);
  // The fingerprint's period is a whole number of frames: 330 Hz reads within one frame of it.
  assert.ok(Math.abs(Number(m[1]) - 330) < 3, line);
  const heard = await page.evaluate(async () => {
    const { renderEngine, goertzel, peakFrequency } = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const sculpt = window.ULMA.audio.sculpt.slice();
    // The chain colours every wave alike, so each partial is read against a flat wave's.
    const render = async (f, wave) => {
      const buf = await renderEngine(AudioEngine, { seconds: 2 }, (e) => {
        e.setSculpt(wave);
        e.setDetune(0); // one pitch, not a unison spread, to measure
        e.setVoice(0, { on: true, freq: f, wave: 'sculpt', level: 0.5 });
        e.setVoice(1, { on: false });
        e.setVoice(2, { on: false });
        e.engage(0.01);
      });
      const x = buf.getChannelData(0);
      return { peak: peakFrequency(x, 48000, 0.8 * f, 1.2 * f, 0.05, 48000, 96000).freq, h: [1, 2, 3].map((k) => goertzel(x, 48000, k * f, 48000, 96000)) };
    };
    const out = [];
    for (const f of [220, 293.66]) {
      const placed = await render(f, sculpt);
      const flat = await render(f, [1, 1, 1]);
      const rel = (k) => (placed.h[k] / placed.h[0]) / (flat.h[k] / flat.h[0]);
      out.push({ f, peak: placed.peak, h2: rel(1), h3: rel(2) });
    }
    return { sculpt: sculpt.slice(0, 3), out };
  });
  HARMONICS.forEach((a, k) => assert.ok(Math.abs(heard.sculpt[k] - a) < 0.05, `sculpt ${heard.sculpt}`));
  for (const o of heard.out) {
    assert.ok(Math.abs(o.peak - o.f) < 1, `played ${o.f} Hz, heard ${o.peak} Hz`);
    assert.ok(o.h2 > 0.3 && o.h2 < 0.7, `${o.f} Hz: second partial ${o.h2.toFixed(3)} of the first`);
    assert.ok(o.h3 > 0.12 && o.h3 < 0.4, `${o.f} Hz: third partial ${o.h3.toFixed(3)} of the first`);
  }
});

test('LOOP AS LAYER: the bed sounds at the tone\'s pitch in the output', async () => {
  await page.evaluate(() => {
    const { bus, audio } = window.ULMA;
    audio.stopPreview();
    for (const id of ['A', 'B', 'C']) bus.publish('intent/param', { target: `voice:${id}`, param: 'muted', value: true, source: 'test' }, 'shell');
    if (!audio.engaged) window.ULMA.toggleEngage();
  });
  await button('LOOP AS LAYER').click();
  await statusIs('PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD');
  const peak = await page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const audio = window.ULMA.audio;
    audio.startTape();
    await new Promise((r) => { setTimeout(r, 1500); });
    const buf = audio.stopTape();
    const L = buf.getChannelData(0);
    return { peak: M.peakFrequency(L, buf.sampleRate, 100, 1000, 0.5, Math.floor(L.length / 3), L.length).freq, rms: M.rms(L) };
  });
  assert.ok(peak.rms > 0.001, `output rms ${peak.rms}`);
  assert.ok(Math.abs(peak.peak - 330) < 2, `output peak at ${peak.peak} Hz`);
});

test('USE AS SPACE: the chamber rings longer after the voice stops', async () => {
  // The late level after a tone at the capture's pitch falls silent, against its level while
  // it sounded.
  const tail = () => page.evaluate(async () => {
    const M = await import('/test/support/offline-render.js');
    const audio = window.ULMA.audio;
    const wait = (ms) => new Promise((r) => { setTimeout(r, ms); });
    audio.stopBed();
    audio.setChamber(0.8);
    audio.setVoice(0, { on: true, freq: 330, level: 0.5, wave: 'sine' });
    await wait(1500);
    audio.startTape();
    await wait(300);
    audio.setVoice(0, { on: false });
    await wait(2200);
    const buf = audio.stopTape();
    const L = buf.getChannelData(0);
    const at = (t) => Math.floor(t * buf.sampleRate);
    return M.rms(L, at(1.6), at(2.3)) / M.rms(L, at(0), at(0.3));
  });
  const before = await tail();
  await page.click(`${section} details summary`);
  await button('USE AS SPACE').click();
  await statusIs('PLACED AS SPACE · SHAPING CONTINUES IN THE CURRENT FIELD');
  const afterSpace = await tail();
  assert.ok(afterSpace > before * 2, `late/early ${before.toFixed(4)} → ${afterSpace.toFixed(4)}`);
});

test('RECORD FIELD WAV files a WAV that Python\'s wave module reads', async () => {
  await button('RECORD FIELD WAV').click();
  await page.waitForFunction((sel) => [...document.querySelectorAll(`${sel} button`)].some((x) => x.textContent === 'RECORDING FIELD WAV'), section);
  await page.waitForFunction(() => window.ULMA.audio.taping);
  await takeHoldsSound();
  const download = page.waitForEvent('download');
  await button('STOP WAV').click();
  const file = path.join(dir, 'field.wav');
  await (await download).saveAs(file);
  await page.waitForFunction((sel) => /^FILED/.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
  const out = execFileSync('python3', ['-c', 'import sys, wave\nw = wave.open(sys.argv[1])\nprint(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())', file]).toString().trim().split(' ').map(Number);
  assert.equal(out[1], 2, '16-bit');
  assert.ok(out[2] >= 8000, `rate ${out[2]}`);
  assert.ok(out[3] > 0, 'frames');
});

// Waits until the running take holds a block with sound in it: a stop before any block has reached
// the page files nothing, and one while the field still comes up is a silent take, never filed.
async function takeHoldsSound() {
  await page.waitForFunction(() => {
    const a = window.ULMA.audio;
    return a.taping && a._tape && a._tape.tap.frames > 0
      && a._tape.tap.blocks.some((channel) => channel.some((block) => block.some((x) => x !== 0)));
  });
}

const settled = () => page.waitForFunction((sel) => !document.querySelector(`${sel} .bench-input-status`).textContent.startsWith('REQUESTING'), section);
const armed = () => page.waitForFunction((sel) => / · ARMED$/.test(document.querySelector(`${sel} .bench-source`).textContent)
  && !document.querySelector(`${sel} .bench-input-status`).textContent.startsWith('REQUESTING'), section);

// Arms the input unless it is armed, and waits until it is. An arming under way is waited out
// first: read during one, the line says NOT ARMED, and the ARM pressed then turns to DISARM.
async function ensureArmed() {
  await settled();
  const isArmed = () => page.evaluate((sel) => / · ARMED$/.test(document.querySelector(`${sel} .bench-source`).textContent), section);
  if (!(await isArmed())) await page.locator(`${section} button`, { hasText: /^ARM$/ }).click();
  await armed();
}

test('TAPE in the console is refused while the bench records, and the bench files its own take', async () => {
  await ensureArmed();
  await button('RECORD FIELD WAV').click();
  await takeHoldsSound();
  await page.evaluate(() => { document.getElementById('capture-drawer').hidden = false; });
  await page.click('#tape');
  await page.waitForFunction(() => /^THE TAPE HEAD IS ALREADY IN USE · THE BENCH IS RECORDING A FIELD WAV — STOP WAV FIRST/.test(document.getElementById('desktop-status').textContent));
  assert.equal(await page.textContent('#tape'), 'TAPE');
  assert.equal(await page.evaluate(() => window.ULMA.audio.taping), true, 'the bench\'s take runs on');
  await page.evaluate(() => { document.getElementById('capture-drawer').hidden = true; });
  const download = page.waitForEvent('download');
  await button('STOP WAV').click();
  assert.match((await download).suggestedFilename(), /^rararevi-input-/);
  await page.waitForFunction((sel) => /^FILED · rararevi-input-/.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
});

// The input goes away mid-take: its stream ends (then the device change), or the chosen device
// is no longer listed. What was caught is filed, the head is free, the line says so.
const REMOVALS = [
  ['the stream ends, then the device change', 'ACTIVE INPUT REMOVED', async () => {
    await page.evaluate(() => {
      for (const t of window.ULMA.audio._input.stream.getTracks()) t.dispatchEvent(new Event('ended'));
      navigator.mediaDevices.dispatchEvent(new Event('devicechange'));
    });
  }],
  ['the chosen device is no longer listed', 'SELECTED INPUT REMOVED', async () => {
    await page.evaluate(() => {
      const md = navigator.mediaDevices;
      const chosen = localStorage.getItem('rararevi.input.device.v1');
      const list = md.enumerateDevices.bind(md);
      md.enumerateDevices = async () => (await list()).filter((d) => d.deviceId !== chosen);
      md.dispatchEvent(new Event('devicechange'));
    });
  }],
];
for (const [label, status, unplug] of REMOVALS) {
  test(`a take whose input goes away is filed: ${label}`, async () => {
    await ensureArmed();
    if (status === 'SELECTED INPUT REMOVED') {
      // Choose a device of its own (not the default), which re-arms on it.
      const id = await page.evaluate((sel) => [...document.querySelectorAll(`${sel} select option`)].map((o) => o.value).find((v) => v && v !== 'default'), section);
      assert.ok(id, 'a second fake input to choose');
      await page.selectOption(`${section} select`, id);
      // The choice re-arms by itself: its device opens before the controller says ARMED.
      await page.waitForFunction((want) => window.ULMA.audio.inputDeviceId === want, id);
      await armed();
    }
    await button('RECORD FIELD WAV').click();
    await takeHoldsSound();
    const download = page.waitForEvent('download');
    await unplug();
    const file = path.join(dir, 'removed.wav');
    await (await download).saveAs(file);
    await page.waitForFunction(([sel, s]) => document.querySelector(`${sel} .bench-input-status`).textContent.startsWith(`${s} · FILED · rararevi-input-`), [section, status]);
    assert.equal(await page.evaluate(() => window.ULMA.audio.taping), false, 'the tape head is free');
    const frames = Number(execFileSync('python3', ['-c', 'import sys, wave\nprint(wave.open(sys.argv[1]).getnframes())', file]).toString());
    assert.ok(frames > 0, `${frames} frames filed`);
    assert.equal(await button('STOP WAV').isDisabled(), true);
    await page.evaluate(() => { delete navigator.mediaDevices.enumerateDevices; });
  });
}
