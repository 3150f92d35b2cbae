// The bench's input section where it must say no, or say what happened, on the real page
// against Chromium's fake microphone: RECORD FIELD WAV at standby brings the field up and files
// sound (never a silent take called filed); files that cannot serve are refused before anything
// changes; DISARM during a capture ends it with a true line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openInputBench, INPUT_SECTION } from '../support/input-bench.js';
import { wavHeader } from '../support/tone-wav.js';

const RATE = 48000;

let bench;
let dir;
let page;
let statusIs;
let button;
before(async () => {
  bench = await openInputBench('ulma-bench-refusals-', { rate: RATE });
  ({ dir, page, statusIs, button } = bench);
});
after(async () => { await bench.close(); });

const section = INPUT_SECTION;
const statusText = () => page.textContent(`${section} .bench-input-status`);
const armed = () => page.waitForFunction((sel) => / · ARMED$/.test(document.querySelector(`${sel} .bench-source`).textContent)
  && !document.querySelector(`${sel} .bench-input-status`).textContent.startsWith('REQUESTING'), section);

// A stereo 16-bit WAV of `frames` frames at half scale; `sparse`: of that size on disk, unwritten.
function wavFile(file, frames, { sparse = false } = {}) {
  const bytes = frames * 4;
  if (sparse) {
    fs.writeFileSync(file, wavHeader(bytes, RATE));
    fs.truncateSync(file, 44 + bytes);
  } else {
    fs.writeFileSync(file, Buffer.concat([wavHeader(bytes, RATE), Buffer.alloc(bytes, 0x40)]));
  }
  return file;
}

test('RECORD FIELD WAV at standby brings the field up and files sound', async () => {
  await button('ARM').click();
  await armed();
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), false, 'the field never started');
  const download = page.waitForEvent('download');
  await button('RECORD FIELD WAV').click();
  await page.waitForFunction(() => window.ULMA.audio.taping);
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), true, 'the field came up');
  assert.equal(await page.textContent('#engage-label'), 'PLAYING', 'and the transport says so');
  await page.waitForFunction((rate) => window.ULMA.audio._tape && window.ULMA.audio._tape.tap.frames >= 2 * rate, RATE);
  await button('STOP WAV').click();
  await page.waitForFunction((sel) => /^(FILED|THE TAKE WAS SILENT)/.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
  // Two seconds of the field come up from standby are sound: a silent take here is the fault.
  assert.match(await statusText(), /^FILED · rararevi-input-.*\.wav$/);
  const file = path.join(dir, 'standby.wav');
  await (await download).saveAs(file);
  const [seconds, peak] = execFileSync('python3', ['-c', [
    'import sys, wave, array',
    'w = wave.open(sys.argv[1])',
    'a = array.array("h", w.readframes(w.getnframes()))',
    'print(w.getnframes() / w.getframerate(), max(abs(v) for v in a) / 32768)',
  ].join('\n'), file]).toString().trim().split(' ').map(Number);
  assert.ok(seconds >= 1.9, `${seconds} s filed`);
  assert.ok(peak > 0.01, `the file holds sound: peak ${peak}`);
});

test('a one-frame file and one over the size limit are refused, and the field stays as it was', async () => {
  const one = wavFile(path.join(dir, 'one.wav'), 1);
  const big = wavFile(path.join(dir, 'big.wav'), (100e6 - 44) / 4, { sparse: true }); // 100,000,000 bytes
  assert.equal(await page.textContent(`${section} .bench-held`), 'NO HELD CAPTURE', 'placements open a file');
  await page.click(`${section} details summary`);
  await page.evaluate(() => {
    const { audio } = window.ULMA;
    window.fieldBefore = { room: audio.nodes.chamber.room, bed: audio._bed };
    window.fieldOf = () => JSON.stringify([audio.bedActive, audio.bedName, audio.chamberIR, audio.sculpt,
      audio.nodes.chamber.room === window.fieldBefore.room, audio._bed === window.fieldBefore.bed]);
    window.fieldText = window.fieldOf();
    const read = Blob.prototype.arrayBuffer;
    window.reads = 0;
    Blob.prototype.arrayBuffer = function arrayBuffer() { window.reads += 1; return read.call(this); };
  });
  const place = async (label, file) => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button(label).click()]);
    await chooser.setFiles(file);
  };
  // Read from its own header before any decode: one frame at the file's rate.
  const frames = '1 FRAME';
  const CASES = [
    ['LOOP AS LAYER', one, `NOT PLACED · TOO SHORT TO LOOP AS LAYER: ${frames}, AT LEAST 0.5 s · one.wav`],
    ['USE AS SPACE', one, `NOT PLACED · TOO SHORT TO USE AS SPACE: ${frames}, AT LEAST 0.1 s · one.wav`],
    ['PLAY AS INSTRUMENT', one, `NOT PLACED · TOO SHORT TO PLAY AS INSTRUMENT: ${frames}, AT LEAST 0.6 s · one.wav`],
    ['LOOP AS LAYER', big, 'NOT PLACED · FILE TOO LARGE: 100.0 MB, THE LIMIT IS 64 MB · big.wav'],
    ['USE AS SPACE', big, 'NOT PLACED · FILE TOO LARGE: 100.0 MB, THE LIMIT IS 64 MB · big.wav'],
    ['PLAY AS INSTRUMENT', big, 'NOT PLACED · FILE TOO LARGE: 100.0 MB, THE LIMIT IS 64 MB · big.wav'],
  ];
  for (const [label, file, line] of CASES) {
    // Lines repeat: the test clears the line, then waits for the placement's own.
    await page.evaluate((sel) => { document.querySelector(`${sel} .bench-input-status`).textContent = ''; }, section);
    await place(label, file);
    await page.waitForFunction((sel) => document.querySelector(`${sel} .bench-input-status`).textContent !== '', section);
    assert.equal(await statusText(), line);
    assert.equal(await page.evaluate(() => window.fieldOf() === window.fieldText), true, `${label} ${path.basename(file)}: the field as it was`);
  }
  assert.equal(await page.evaluate(() => window.reads), 3, 'only the one-frame file was read, three times; the large one never');
});

test('DISARM during a capture ends it and says so; an earlier capture stays held', async () => {
  for (const [earlier, line, badge] of [
    [false, 'INPUT DISARMED · TRACKS RELEASED · CAPTURE ENDED · NOTHING HELD', 'NO HELD CAPTURE'],
    [true, 'INPUT DISARMED · TRACKS RELEASED · CAPTURE ENDED · THE EARLIER CAPTURE IS STILL HELD', 'HELD INPUT CAPTURE · TEMPORARY'],
  ]) {
    if (earlier) {
      await button('CAPTURE INPUT').click();
      await statusIs('READY TO PREVIEW OR PLACE');
    } else if (!(await page.evaluate((sel) => / · ARMED$/.test(document.querySelector(`${sel} .bench-source`).textContent), section))) {
      await button('ARM').click();
    }
    await armed();
    await button('CAPTURE INPUT').click();
    await page.waitForFunction((sel) => /^RECORDING · \d\.\ds$/.test(document.querySelector(`${sel} .bench-input-status`).textContent), section);
    assert.equal(await button('DISARM').isDisabled(), false, 'DISARM can end a capture');
    await button('DISARM').click();
    await statusIs(line);
    await page.waitForFunction((sel) => document.querySelector(`${sel} .bench-capture`).textContent === '● CAPTURE INPUT · 3s', section);
    assert.equal(await statusText(), line, 'nothing overwrites the line');
    assert.equal(await page.textContent(`${section} .bench-held`), badge);
    assert.equal(await page.evaluate(() => window.ULMA.audio.inputOpen), false);
  }
});
