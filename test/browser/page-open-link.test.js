// An open link as chat apps pass it on: whole, it opens its sealed field into OBSERVE; cut short
// or altered, the instrument opens as it was and says the link could not be read.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { sealMoment } from '../../web/src/seal/moment.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const voices = [{ on: true, freq: 211.5, wave: 'sine', level: 0.5, pan: 0 }, { on: true, freq: 317.25, wave: 'sine', level: 0.2, pan: 0 }, { on: false, freq: 423, wave: 'sine', level: 0.14, pan: 0 }];
const TOKEN = sealMoment({ v: 2, voices, beat: 4, name: 'SHARED FIELD', lens: 3 }, { sealed: 1 });
const cut = TOKEN.slice(0, Math.floor(TOKEN.length / 2));
const altered = `${TOKEN.slice(0, 40)}${TOKEN[40] === 'A' ? 'B' : 'A'}${TOKEN.slice(41)}`;

async function openLink(token) {
  const { page, context, errors } = await browser.open(`/web/index.html?path=create&m=${token}`);
  await page.waitForFunction(() => window.__rarareviBooted === true && window.ULMA);
  return { page, context, errors };
}

test('a whole link opens its field into OBSERVE and says nothing of a fault', async () => {
  const { page, context, errors } = await openLink(TOKEN);
  await page.waitForFunction(() => document.body.classList.contains('chamber'));
  assert.equal(await page.textContent('#chamber-name'), 'SHARED FIELD');
  assert.equal(await page.evaluate(() => window.ULMA.audio.voices[0].freq), 211.5);
  assert.doesNotMatch((await page.textContent('#desktop-status')) || '', /COULD NOT BE READ/);
  assert.deepEqual(errors, []);
  await context.close();
});

for (const [name, token] of [['cut short', cut], ['altered', altered]]) {
  test(`a link ${name}: the instrument as it was, and the status line says the link could not be read`, async () => {
    const { page, context, errors } = await openLink(token);
    await page.waitForFunction(() => /THE OPEN LINK COULD NOT BE READ/.test(document.getElementById('desktop-status').textContent));
    assert.equal(await page.isVisible('#desktop-status'), true);
    assert.match(await page.textContent('#desktop-status'), /cut or altered/);
    assert.equal(await page.evaluate(() => document.body.classList.contains('chamber')), false);
    assert.notEqual(await page.evaluate(() => window.ULMA.audio.voices[0].freq), 211.5);
    assert.deepEqual(errors, []);
    await context.close();
  });
}
