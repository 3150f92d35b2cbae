// The bench's input section with files no decoder should be handed, and a decoder that
// stalls: an empty file and one too long to hold are refused before any decode; a decode past
// its time limit fails with a line and the section places again. The page runs on a clock the
// test moves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openInputBench, INPUT_SECTION } from '../support/input-bench.js';
import { wavHeader } from '../support/tone-wav.js';

const RATE = 48000;
const section = INPUT_SECTION;

let bench;
let dir;
let page;
let button;
before(async () => {
  bench = await openInputBench('ulma-bench-decode-', { rate: RATE });
  ({ dir, page, button } = bench);
});
after(async () => { await bench.close(); });

const statusText = () => page.textContent(`${section} .bench-input-status`);

// A second of a stereo 16-bit WAV at half scale.
function wavFile(file, frames) {
  fs.writeFileSync(file, Buffer.concat([wavHeader(frames * 4, RATE), Buffer.alloc(frames * 4, 0x40)]));
  return file;
}

test('an empty file and one too long to hold are refused undecoded; a decode that stalls fails with a line and frees the section', async () => {
  const empty = path.join(dir, 'empty.wav');
  fs.writeFileSync(empty, '');
  // Twenty minutes at 8 kHz: 300 KB of FLAC, 57.6 M samples at a 48 kHz page.
  const long = path.join(dir, 'long.flac');
  execFileSync('sox', ['-n', '-r', '8000', '-c', '1', long, 'synth', '1200', 'sine', '440']);
  const good = wavFile(path.join(dir, 'good.wav'), RATE);
  await page.evaluate(() => {
    window.ULMA.audio._build();
    const ctx = window.ULMA.audio.ctx;
    const decode = ctx.decodeAudioData.bind(ctx);
    window.decodes = 0;
    window.stall = false;
    // The platform's decoder, stalled on demand as WebKit's was after an empty file.
    ctx.decodeAudioData = (bytes, ...rest) => { window.decodes += 1; return window.stall ? new Promise(() => {}) : decode(bytes, ...rest); };
  });
  const fieldBefore = await page.evaluate(() => JSON.stringify([window.ULMA.audio.bedActive, window.ULMA.audio.sculpt]));
  const place = async (label, file) => {
    await page.evaluate((sel) => { document.querySelector(`${sel} .bench-input-status`).textContent = ''; }, section);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button(label).click()]);
    await chooser.setFiles(file);
  };
  const lineOf = async () => {
    await page.waitForFunction((sel) => document.querySelector(`${sel} .bench-input-status`).textContent !== '', section);
    return statusText();
  };
  const limit = page.evaluate(() => window.ULMA.audio.ctx.sampleRate).then((rate) => `${Math.floor(36e6 / rate / 60)}:${String(Math.floor(36e6 / rate) % 60).padStart(2, '0')}`);
  const CASES = [
    ['LOOP AS LAYER', empty, 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE · empty.wav'],
    ['PLAY AS INSTRUMENT', empty, 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE · empty.wav'],
    ['LOOP AS LAYER', long, `NOT PLACED · TOO LONG TO HOLD: 20:00 MIN IN 1 CHANNEL, THE LIMIT IS ${await limit} MIN · long.flac`],
  ];
  for (const [label, file, line] of CASES) {
    await place(label, file);
    assert.equal(await lineOf(), line);
  }
  assert.equal(await page.evaluate(() => window.decodes), 0, 'nothing was decoded');
  assert.equal(await page.evaluate(() => JSON.stringify([window.ULMA.audio.bedActive, window.ULMA.audio.sculpt])), fieldBefore, 'the field as it was');

  await page.clock.install();
  await page.evaluate(() => { window.stall = true; });
  await place('LOOP AS LAYER', good);
  while (!(await page.evaluate(() => window.decodes))) await new Promise((r) => setTimeout(r, 50));
  await page.clock.fastForward(20000);
  assert.equal(await lineOf(), 'NOT PLACED · THE RECORDING DID NOT DECODE WITHIN 20 s · good.wav');
  await page.evaluate(() => { window.stall = false; });
  await place('LOOP AS LAYER', good);
  assert.equal(await lineOf(), 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD · good.wav', 'the section placed again');
  assert.equal(await page.evaluate(() => window.ULMA.audio.bedName), 'good.wav');
});
