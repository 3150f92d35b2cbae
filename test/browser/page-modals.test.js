// The page's modal overlays keep the keyboard: while the welcome threshold or the SAVE FIELD
// drawer shows, Tab and Shift+Tab go round inside it, the page behind takes neither focus nor
// keys, and closing it gives the page back. Escape in the drawer's name box cancels the drawer.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const focusedIn = (page, selector) => page.evaluate((sel) => {
  const a = document.activeElement;
  return { inside: Boolean(a && a.closest(sel)), what: a ? `${a.tagName}#${a.id} ${a.textContent.slice(0, 24)}` : "none" };
}, selector);

// Presses Tab (then Shift+Tab) more times than the modal has controls; focus stays inside.
async function tabAround(page, selector, presses) {
  for (const key of ['Tab', 'Shift+Tab']) {
    const seen = new Set();
    for (let i = 0; i < presses; i++) {
      await page.keyboard.press(key);
      const at = await focusedIn(page, selector);
      assert.ok(at.inside, `${key} #${i + 1} left ${selector} for ${at.what}`);
      seen.add(at.what);
    }
    assert.ok(seen.size > 1, `${key} went round: ${[...seen].join(', ')}`);
  }
}

const behindIsInert = (page, modal) => page.evaluate((sel) => {
  const m = document.querySelector(sel);
  return ['lens-list', 'masthead', 'spine'].every((id) => document.getElementById(id).closest('[inert]') && !m.closest('[inert]'));
}, modal);

test('the welcome threshold: Tab and Shift+Tab stay on its choices; the page behind takes no key', async () => {
  const { page, context, errors } = await browser.open('/web/index.html');
  await page.waitForFunction(() => window.ULMA && !document.getElementById('pathway-threshold')?.hidden);
  assert.equal((await focusedIn(page, '#pathway-threshold')).inside, true);
  assert.equal(await behindIsInert(page, '#pathway-threshold'), true);
  await tabAround(page, '#pathway-threshold', 5);
  // A lens key and Space do nothing behind it.
  await page.keyboard.press('2');
  assert.equal(await page.textContent('#lens-caption-id'), 'L·01');
  assert.equal(await page.evaluate(() => window.ULMA.audio.engaged), false);
  // The threshold still works by keyboard: CREATE A FIELD closes it and hands the page back.
  await page.focus('.pathway-choice[data-path="create"]');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('pathway-threshold').hidden);
  assert.equal(await page.evaluate(() => document.querySelectorAll('[inert]').length), 0);
  await page.keyboard.press('2');
  await page.waitForFunction(() => document.getElementById('lens-caption-id').textContent === 'L·02');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the SAVE FIELD drawer: Tab and Shift+Tab stay inside; Escape in the name cancels it and the focus comes back', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.ULMA && document.getElementById('save-session'));
  await page.click('#spine-capture');
  await page.focus('#save-session');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('session-drawer').hidden && document.activeElement.id === 'session-name');
  await page.waitForFunction(() => document.getElementById('rack').closest('[inert]'));
  assert.equal(await behindIsInert(page, '#session-drawer'), true);
  await tabAround(page, '#session-drawer', 7);
  await page.focus('#session-name');
  await page.keyboard.type('half a name');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('session-drawer').hidden);
  await page.waitForFunction(() => document.querySelectorAll('[inert]').length === 0);
  // SAVE FIELD sits in the CAPTURE drawer, closed by now: the focus goes back to CAPTURE.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'spine-capture');
  // Nothing was filed.
  assert.equal(await page.evaluate(() => localStorage.getItem('rararevi.library.v1')), null);
  assert.deepEqual(errors, []);
  await context.close();
});
