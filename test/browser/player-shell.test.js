import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { REPO_ROOT } from '../support/static-server.js';

const KESTRINE = fs.readFileSync(`${REPO_ROOT}/web/editions/Kestrine.ulma`, 'utf8');
const withDuration = (seconds) => {
  const doc = JSON.parse(KESTRINE);
  doc.presentation = { ...doc.presentation, title: 'Ninety', duration: seconds };
  return JSON.stringify(doc);
};
const SESSION = JSON.stringify({ format: 'ulma.session', version: 1, title: 'Work', state: { voices: [{ freq: 1 }] } });

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openPlayer(query = '') {
  const { page, context, errors } = await browser.open(null);
  // Paused: the page's time moves only when a test runs the clock, never with the machine's load.
  await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2026-01-01T00:00:01Z'));
  await page.goto(`${browser.origin}/test/pages/player.html${query}`);
  await page.waitForFunction(() => window.harness?.shell);
  return { page, context, errors };
}
const text = (page, sel) => page.locator(`#player-shell ${sel}`).first().textContent();

test('first launch presents the built-in edition and stays silent', async () => {
  const { page, context, errors } = await openPlayer();
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  assert.equal(await text(page, '.pl-status'), 'Ready. Press ENGAGE when you are.');
  assert.equal(await page.locator('.pl-engage').isDisabled(), false);
  const calls = await page.evaluate(() => window.harness.calls.map((c) => c[0]));
  assert.ok(!calls.includes('engage'));
  assert.ok(calls.includes('setMasterLevel'));
  assert.equal(await text(page, '.pl-eyebrow'), 'Vesperine · 1');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('player-shell')).getPropertyValue('--pl-breath').trim()), '8.889s');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a launch document wins over the built-in edition', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/ninety.ulma': withDuration(90) }));
  const { page, context } = await openPlayer(`?launch=/docs/ninety.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  assert.equal(await text(page, '.pl-clock'), '00:00 / 01:30');
  await context.close();
});

test('a 90 s edition ends after 90 s of play time, pauses excluded; RESTART starts over', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/ninety.ulma': withDuration(90) }));
  const { page, context } = await openPlayer(`?launch=/docs/ninety.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  const engage = page.locator('.pl-engage');
  await engage.click();
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(60000);
  await engage.click(); // pause
  await page.clock.runFor(120000);
  assert.notEqual(await text(page, '.pl-status'), 'The session has completed.');
  await engage.click();
  await page.clock.runFor(29000);
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(1500);
  assert.equal(await engage.textContent(), 'ENGAGE');
  assert.equal(await text(page, '.pl-status'), 'The session has completed.');
  // The next ENGAGE plays the whole duration again; RESTART mid-way re-arms it in full.
  await engage.click();
  await page.clock.runFor(70000);
  await page.locator('.pl-restart').click();
  assert.equal(await text(page, '.pl-clock'), '00:00 / 01:30');
  await page.clock.runFor(85000);
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(6000);
  assert.equal(await engage.textContent(), 'ENGAGE');
  await context.close();
});

test('a session document is refused and ENGAGE stays disabled; the engine is not touched', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/Work.ulma': SESSION }));
  const { page, context } = await openPlayer(`?launch=/docs/Work.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-status').dataset.tone === 'warn');
  assert.equal(await text(page, '.pl-status'),
    'This is a ULMA Studio working session, not a published Edition. Ask its author to seal it.');
  assert.equal(await text(page, '.pl-title'), 'Work.ulma');
  assert.equal(await page.locator('.pl-engage').isDisabled(), true);
  assert.equal(await page.evaluate(() => window.harness.applied.length), 0);
  await context.close();
});

test('a .ULMA drop opens, a WAV drop is ignored, an oversized file is refused unread', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const drop = (name, body) => page.evaluate(([n, b]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([b], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [name, body]);
  await drop('take.wav', 'RIFF....');
  await page.clock.runFor(100);
  assert.equal(await text(page, '.pl-title'), 'Kestrine');
  await drop('NINETY.ULMA', withDuration(90));
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  // A file far larger than any edition is refused before it is read.
  await drop('huge.ulma', ' '.repeat(5 * 1024 * 1024));
  await page.waitForFunction(() => document.querySelector('.pl-status').textContent === 'This file is too large to be a ULMA Edition.');
  assert.equal(await page.locator('.pl-engage').isDisabled(), true);
  await context.close();
});

test('the received list reopens an edition after its file is gone, in the neutral climate', async () => {
  const { page, context } = await openPlayer();
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const row = page.locator('.pl-received-entry').first();
  assert.equal(await row.locator('.pl-received-entry-title').textContent(), 'Kestrine');
  await row.click();
  await page.waitForFunction(() => window.harness.applied.length === 2);
  assert.equal(await text(page, '.pl-title'), 'Kestrine');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('player-shell')).getPropertyValue('--pl-breath').trim()), '8.000s');
  await page.locator('.pl-received-remove').first().click();
  assert.match(await text(page, '.pl-received-list'), /Editions you open appear here/);
  await context.close();
});
