// Files dropped on the instrument window.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { dropText as drop } from '../support/drop.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Drops one second of a 220 Hz tone, 16-bit mono PCM at 44.1 kHz, as `name` typed `type`.
const dropTone = (page, name, type) => page.evaluate(([fileName, fileType]) => {
  const frames = 44100;
  const b = new DataView(new ArrayBuffer(44 + 2 * frames));
  const ascii = (at, s) => [...s].forEach((c, i) => b.setUint8(at + i, c.charCodeAt(0)));
  ascii(0, 'RIFF'); b.setUint32(4, 36 + 2 * frames, true); ascii(8, 'WAVE'); ascii(12, 'fmt ');
  b.setUint32(16, 16, true); b.setUint16(20, 1, true); b.setUint16(22, 1, true);
  b.setUint32(24, 44100, true); b.setUint32(28, 88200, true); b.setUint16(32, 2, true); b.setUint16(34, 16, true);
  ascii(36, 'data'); b.setUint32(40, 2 * frames, true);
  for (let i = 0; i < frames; i++) b.setInt16(44 + 2 * i, Math.round(8000 * Math.sin((2 * Math.PI * 220 * i) / 44100)), true);
  const dt = new DataTransfer();
  dt.items.add(new File([b.buffer], fileName, { type: fileType }));
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
}, [name, type]);

test('a dropped session document opens; a broken one says so', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const text = await page.evaluate(async () => {
    const { serializeUlmaDocument } = await import('/web/src/documents/documents.js');
    const recipe = window.ULMA.captureRecipe();
    recipe.voices[0].freq = 220;
    recipe.lens = 3;
    return serializeUlmaDocument(recipe, { title: 'Dropped <b>field</b>' });
  });
  await drop(page, { text, name: 'field.ULMA', type: '' });
  await page.waitForFunction(() => !document.getElementById('desktop-status').hidden);
  assert.equal(await page.locator('#desktop-status').textContent(), 'OPENED · Dropped <b>field</b>');
  assert.equal(await page.locator('#ro-carrier').textContent(), '220.00 Hz');
  assert.equal(await page.locator('#lens-caption-name').textContent(), 'CYMATICS');

  await drop(page, { text: '{"format":"something else"}', name: 'broken.ulma', type: '' });
  await page.locator('#desktop-status[data-kind="error"]').waitFor();
  assert.equal(await page.locator('#ro-carrier').textContent(), '220.00 Hz', 'the field is left as it was');

  assert.deepEqual(errors.map(String), []);
});

// Whatever type a file claims, its bytes say whether it is a recording; every file not placed
// is answered.
test('a WAV typed as video is placed; text, an image and an empty recording are answered, the field as it was', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const before = await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe()));
  const line = async (file) => {
    await page.evaluate(() => { const s = document.getElementById('desktop-status'); s.textContent = ''; s.removeAttribute('data-kind'); });
    await drop(page, file);
    await page.locator('#desktop-status[data-kind="error"]').waitFor();
    return page.locator('#desktop-status').textContent();
  };
  const CASES = [
    [{ text: 'not an image', name: 'picture.png', type: 'image/png' }, 'NOT PLACED · NOT A RECORDING IT CAN PLACE · picture.png'],
    [{ text: 'plain words, no sound', name: 'notes.txt', type: 'text/plain' }, 'NOT PLACED · NOT A RECORDING IT CAN PLACE · notes.txt'],
    [{ text: '', name: 'take.wav', type: 'audio/wav' }, 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE · take.wav'],
    [{ text: `RIFF${'x'.repeat(100)}`, name: 'broken.wav', type: 'audio/wav' }, 'NOT PLACED · NOT A RECORDING IT CAN PLACE · broken.wav'],
  ];
  for (const [file, want] of CASES) {
    assert.equal(await line(file), want, file.name);
    assert.equal(await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe())), before, `${file.name}: the field as it was`);
    assert.equal(await page.locator('#engage-label').textContent(), 'STANDBY');
  }
  await dropTone(page, 'clip.webm', 'video/webm');
  await page.waitForFunction(() => window.ULMA.audio.bedActive && window.ULMA.audio.engaged);
  assert.equal(await page.evaluate(() => window.ULMA.audio.bedName), 'clip.webm');
  assert.deepEqual(errors.map(String), []);
});

test('a dropped recording too short to loop is refused in words and leaves the field as it was', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const before = await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe()));
  await page.evaluate(() => {
    // One frame of 16-bit mono PCM at 44.1 kHz.
    const b = new DataView(new ArrayBuffer(46));
    const ascii = (at, s) => [...s].forEach((c, i) => b.setUint8(at + i, c.charCodeAt(0)));
    ascii(0, 'RIFF'); b.setUint32(4, 38, true); ascii(8, 'WAVE'); ascii(12, 'fmt ');
    b.setUint32(16, 16, true); b.setUint16(20, 1, true); b.setUint16(22, 1, true);
    b.setUint32(24, 44100, true); b.setUint32(28, 88200, true); b.setUint16(32, 2, true); b.setUint16(34, 16, true);
    ascii(36, 'data'); b.setUint32(40, 2, true); b.setInt16(44, 12000, true);
    const dt = new DataTransfer();
    dt.items.add(new File([b.buffer], 'click.wav', { type: 'audio/wav' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  });
  await page.locator('#desktop-status[data-kind="error"]').waitFor();
  const line = await page.locator('#desktop-status').textContent();
  assert.match(line, /^NOT PLACED · TOO SHORT TO LOOP AS LAYER: \d+ FRAMES?, AT LEAST 0\.5 s · click\.wav$/);
  assert.equal(await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe())), before);
  assert.equal(await page.locator('#engage-label').textContent(), 'STANDBY');
  assert.deepEqual(errors.map(String), []);
});

// A recording that names no media type and no extension is known by its contents.
test('a WAV dropped with no extension and no media type becomes the bed; an untyped text file is answered', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await dropTone(page, 'take', '');
  await page.waitForFunction(() => window.ULMA.audio.bedActive);
  assert.equal(await page.evaluate(() => window.ULMA.audio.bedName), 'take');
  await page.waitForFunction(() => window.ULMA.audio.engaged);

  const before = await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe()));
  await drop(page, { text: 'plain words, no sound', name: 'notes', type: '' });
  await page.locator('#desktop-status[data-kind="error"]').waitFor();
  assert.equal(await page.locator('#desktop-status').textContent(), 'NOT PLACED · NOT A RECORDING IT CAN PLACE · notes');
  assert.equal(await page.evaluate(() => JSON.stringify(window.ULMA.captureRecipe())), before);
  assert.deepEqual(errors.map(String), []);
});
