// The Player's surface with an edition at the edge of what it may hold (a 79-character title, a
// 600-character description, unbroken words in every line), on the real page in Chromium: ENGAGE
// and the lens stay in view, and no line runs past its column or off the window.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { REPO_ROOT } from '../support/static-server.js';
import { dropText } from '../support/drop.js';

const KESTRINE = JSON.parse(fs.readFileSync(`${REPO_ROOT}/web/editions/Kestrine.ulma`, 'utf8'));
const LONG = JSON.stringify({
  ...KESTRINE,
  presentation: {
    ...KESTRINE.presentation,
    title: `An edition whose title runs on ${'and on '.repeat(8)}`.slice(0, 79),
    description: `https://example.org/${'x'.repeat(140)} ${'the field settles under the arrival and holds '.repeat(12)}`.slice(0, 600),
    author: 'K'.repeat(80),
    edition: 'V'.repeat(120),
    sequence: 12,
  },
});

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

for (const [width, height] of [[1920, 1080], [1440, 900], [1100, 660]]) {
  test(`a long edition at ${width}×${height}: ENGAGE and the lens in view, every line inside its column`, async () => {
    const { page, context, errors } = await browser.open(null, { viewport: { width, height } });
    await page.goto(`${browser.origin}/web/index.html?profile=player`);
    await page.waitForFunction(() => document.querySelector('#player-shell .pl-status')?.textContent === 'Open an Edition to begin.');
    await dropText(page, { text: LONG, name: 'long.ulma', type: '' });
    await page.waitForFunction(() => document.querySelector('.pl-status').textContent === 'Ready. Press ENGAGE when you are.');
    const m = await page.evaluate(() => {
      const box = (el) => el.getBoundingClientRect();
      const root = document.getElementById('player-shell');
      const identity = box(document.querySelector('.pl-identity'));
      const lines = ['.pl-eyebrow', '.pl-title', '.pl-author', '.pl-description', '.pl-provenance', '.pl-status']
        .map((s) => [s, document.querySelector(s)])
        .filter(([, el]) => !el.hidden)
        .map(([s, el]) => [s, Math.ceil(el.scrollWidth - el.clientWidth), Math.ceil(box(el).right - identity.right)]);
      return {
        engage: box(document.querySelector('.pl-engage')),
        visual: box(document.querySelector('.pl-visual')),
        scrollsSideways: root.scrollWidth > root.clientWidth || document.documentElement.scrollWidth > innerWidth,
        lines,
      };
    });
    assert.ok(m.engage.top >= 0 && m.engage.bottom <= height, `ENGAGE at ${m.engage.top}–${m.engage.bottom}`);
    assert.ok(m.visual.top >= 0 && m.visual.bottom <= height && m.visual.height >= 400, `the lens at ${m.visual.top}–${m.visual.bottom}`);
    assert.equal(m.scrollsSideways, false);
    for (const [sel, overflow, pastColumn] of m.lines) {
      assert.ok(overflow <= 0 && pastColumn <= 0, `${sel} runs ${Math.max(overflow, pastColumn)} px past its column`);
    }
    // The description scrolls in place and can be reached from the keyboard.
    assert.equal(await page.locator('.pl-description').getAttribute('tabindex'), '0');
    assert.deepEqual(errors, []);
    await context.close();
  });
}
