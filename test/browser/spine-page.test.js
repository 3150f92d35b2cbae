// The console and the played inputs on the real instrument page in Chromium: each drawer acts
// on the engine and its block reads it back; an armed key sounds its pitch at the output and
// decays on release; typing in a field plays nothing; MIDI from a fake MIDIAccess plays.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openPage(initScript) {
  const { page, context, errors } = await browser.open(null);
  if (initScript) await page.addInitScript(initScript);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true && window.ULMA && window.ULMA.spine);
  return { page, context, errors };
}

const text = (page, sel) => page.locator(sel).textContent();
const waitText = (page, sel, want) => page.waitForFunction(([s, w]) => document.querySelector(s).textContent === w, [sel, want]);
const drawerButton = (page, name, label) => page.locator(`#${name}-drawer button`, { hasText: label }).first();
const drawerRange = (page, name, key) => page.locator(`#${name}-drawer .sd-row`, { has: page.locator('.sd-key', { hasText: key }) }).locator('input');

test('each drawer acts on the engine and its block reads it back; Escape and a press outside close', async () => {
  const { page, context, errors } = await openPage();
  const open = () => page.evaluate(() => [...document.querySelectorAll('.spine-drawer')].filter((d) => !d.hidden).map((d) => d.id));

  await page.click('#spine-played');
  assert.deepEqual(await open(), ['played-drawer']);
  await drawerButton(page, 'played', 'TRIANGLE').click();
  assert.equal(await page.evaluate(() => window.ULMA.audio.playedInstrument), 'triangle');
  await waitText(page, '#spine-played-value', 'TRIANGLE · WITH FIELD');
  assert.deepEqual(await open(), ['played-drawer'], 'a click inside a drawer keeps it open');

  await page.click('#spine-pulse');
  assert.deepEqual(await open(), ['pulse-drawer']);
  await drawerButton(page, 'pulse', 'CLOCKED').click();
  assert.equal(await page.evaluate(() => window.ULMA.suite.clockMode), 'bpm');
  await waitText(page, '#spine-pulse-value', '100 BPM');

  await page.click('#spine-tune');
  const transposeUp = page.locator('#tune-drawer .sd-row', { has: page.locator('.sd-key', { hasText: 'TRANSPOSE' }) }).locator('button', { hasText: '+' });
  await transposeUp.click();
  await transposeUp.click();
  assert.equal(await page.evaluate(() => window.ULMA.audio.masterTune), 2);
  await waitText(page, '#spine-transpose', ' · +2 ST');
  const carrier = await page.evaluate(() => window.ULMA.audio.voices[0].freq);
  assert.ok(Math.abs(carrier - 136.1 * 2 ** (2 / 12)) < 0.02, `the bank moved: ${carrier}`);
  assert.equal(await text(page, '#ro-carrier'), `${carrier.toFixed(2)} Hz`);

  await page.click('#spine-mix');
  await drawerRange(page, 'mix', 'BALANCE').fill('-40');
  assert.equal(await page.evaluate(() => window.ULMA.audio.balance), -0.4);
  await waitText(page, '#spine-mix-value', 'VOICE 40 · OUT 100%');
  // Every drawer stays inside the window.
  const box = await page.locator('#mix-drawer').boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= 1440, `mix drawer at ${box.x}..${box.x + box.width}`);

  // Escape from the slider the drawer was left on, then a press on the aperture.
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), []);
  await page.click('#spine-capture');
  assert.deepEqual(await open(), ['capture-drawer']);
  await page.mouse.click(700, 300);
  assert.deepEqual(await open(), []);
  // FIELD ↗ without a bench: the drawers close and nothing breaks.
  await page.click('#spine-mix');
  await drawerButton(page, 'mix', 'FIELD ↗').click();
  assert.deepEqual(await open(), []);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

// The strongest pitch of the output between lo and hi Hz, on a 0.25 Hz grid over a Hann
// window of the analyser's 2048 samples, with the band's level.
function measure([lo, hi]) {
  const a = window.ULMA.audio;
  const w = a.getWaveform();
  const rate = a.ctx.sampleRate;
  const n = w.length;
  let best = { hz: 0, level: 0 };
  for (let f = lo; f <= hi; f += 0.25) {
    let re = 0;
    let im = 0;
    for (let i = 0; i < n; i++) {
      const x = w[i] * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1)));
      const ph = (2 * Math.PI * f * i) / rate;
      re += x * Math.cos(ph);
      im -= x * Math.sin(ph);
    }
    const level = Math.hypot(re, im) / n;
    if (level > best.level) best = { hz: f, level };
  }
  return best;
}

test('▸ PLAY: a key at standby brings the field up, sounds its pitch at the output and decays on release', async () => {
  const { page, context, errors } = await openPage();
  await page.click('#spine-played');
  await drawerButton(page, 'played', 'SOLO').click();
  assert.equal(await page.evaluate(() => window.ULMA.audio.playMode), 'solo');
  await page.keyboard.press('Escape');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');

  await page.click('#play-keys');
  assert.equal(await text(page, '#play-keys'), '▸ PLAYING');
  // P is the top key: the root (MIDI 49 at 136.10 Hz) + 45 semitones = MIDI 94.
  const want = 440 * 2 ** ((94 - 69) / 12);
  await page.keyboard.down('p');
  await page.waitForFunction(() => document.getElementById('engage-label').textContent === 'PLAYING');
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 1);
  const band = [want * 0.8, want * 1.2];
  await page.evaluate(`window.__measure = ${measure.toString()}`);
  // The field's gate closes under SOLO; the note stands alone in the band.
  const held = await page.waitForFunction((b) => {
    const m = window.__measure(b);
    return m.level > 0.01 ? m : null;
  }, band, { polling: 100 }).then((h) => h.jsonValue());
  assert.ok(held.level > 0.01, `a level of ${held.level}`);
  assert.ok(Math.abs(held.hz - want) / want < 0.01, `${held.hz} Hz against ${want.toFixed(2)} Hz`);

  await page.keyboard.up('p');
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 0);
  await page.waitForFunction(([b, peak]) => window.__measure(b).level < peak * 0.05, [band, held.level], { polling: 100 });
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('typing a name in a text field plays nothing, even with the keyboard armed', async () => {
  const { page, context } = await openPage();
  await page.click('#play-keys');
  // SAVE FIELD sits in the CAPTURE drawer.
  await page.click('#spine-capture');
  await page.click('#save-session');
  await page.locator('#session-name').focus();
  await page.keyboard.type('qsdf');
  assert.equal(await page.locator('#session-name').inputValue(), 'qsdf');
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 0);
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
  await context.close();
});

// A MIDIAccess of one input, installed before the page loads; `__midiSend` plays into it and
// `__midiPlug` connects a second input later, `__midiUnplug` takes one away as Chromium does
// (still listed, its state "disconnected").
function fakeMidi() {
  const input = () => Object.assign(new EventTarget(), { state: 'connected' });
  const access = new EventTarget();
  access.inputs = new Map([['in0', input()]]);
  navigator.requestMIDIAccess = async () => access;
  window.__midiSend = (id, bytes) => access.inputs.get(id).dispatchEvent(Object.assign(new Event('midimessage'), { data: Uint8Array.from(bytes) }));
  window.__midiPlug = (id) => {
    access.inputs.set(id, input());
    access.dispatchEvent(new Event('statechange'));
  };
  window.__midiUnplug = (id) => {
    const port = access.inputs.get(id);
    port.state = 'disconnected';
    access.dispatchEvent(Object.assign(new Event('statechange'), { port }));
  };
}

test('MIDI: a note at standby brings the field up, the readout counts the inputs, a later input plays without a reload', async () => {
  const { page, context, errors } = await openPage(fakeMidi);
  await waitText(page, '#ro-midi', '1 IN');
  await page.evaluate(() => window.__midiSend('in0', [0x90, 72, 100]));
  await waitText(page, '#engage-label', 'PLAYING');
  assert.equal(await text(page, '#ro-midi'), '1 IN', 'the readout counts inputs, not notes');
  assert.deepEqual(await page.evaluate(() => window.ULMA.audio.midiFreqs().map((f) => Math.round(f * 100) / 100)), [523.25]);
  await page.evaluate(() => window.__midiSend('in0', [0x90, 72, 0]));
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 0);
  await page.evaluate(() => window.__midiPlug('in1'));
  await waitText(page, '#ro-midi', '2 IN');
  await page.evaluate(() => window.__midiSend('in1', [0x92, 60, 127]));
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 1, 'one voice: no doubled handler');
  await page.evaluate(() => window.__midiSend('in1', [0x82, 60, 0]));
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 0);
  // A note held while its input is unplugged is released with it; the other input plays on.
  await page.evaluate(() => { window.__midiSend('in1', [0x90, 64, 100]); window.__midiSend('in0', [0x90, 67, 100]); });
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 2);
  await page.evaluate(() => window.__midiUnplug('in1'));
  await waitText(page, '#ro-midi', '1 IN');
  assert.deepEqual(await page.evaluate(() => window.ULMA.audio.midiFreqs().map((f) => Math.round(f * 100) / 100)), [392]);
  await page.evaluate(() => window.__midiSend('in0', [0x80, 67, 0]));
  assert.equal(await page.evaluate(() => window.ULMA.audio.midiFreqs().length), 0);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('a narrower window degrades the readouts to shorter forms, and a wider one brings them back', async () => {
  const { page, context } = await openPage();
  await page.evaluate(() => {
    window.ULMA.audio.setMasterTune(-12);
    window.ULMA.audio.setBalance(-0.4);
  });
  const state = () => page.evaluate(() => ({
    transposeShown: !document.getElementById('spine-transpose').hidden,
    mix: document.getElementById('spine-mix-value').textContent,
  }));
  await page.waitForFunction(() => document.getElementById('spine-mix-value').textContent === 'VOICE 40 · OUT 100%');
  assert.deepEqual(await state(), { transposeShown: true, mix: 'VOICE 40 · OUT 100%' });
  await page.setViewportSize({ width: 1100, height: 660 });
  await page.waitForFunction(() => document.getElementById('spine-transpose').hidden);
  assert.deepEqual(await state(), { transposeShown: false, mix: 'VOICE 40 · 100%' });
  const fits = await page.evaluate(() => [...document.querySelectorAll('.spine-value')].every((v) => v.scrollWidth <= v.clientWidth + 1));
  assert.equal(fits, true, 'no value is cut');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.waitForFunction(() => !document.getElementById('spine-transpose').hidden);
  assert.deepEqual(await state(), { transposeShown: true, mix: 'VOICE 40 · OUT 100%' });
  await context.close();
});
