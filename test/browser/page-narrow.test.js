// A long title and a phone's width: a title is cut in the masthead with an ellipsis and held
// whole in its tooltip, and at 390 px neither the instrument nor the catalogue lays out wider
// than the screen, the catalogue's masthead readouts each apart from the next.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const TITLE = 'A LONG TITLE '.repeat(300).slice(0, 3000);

for (const [width, height] of [[1100, 660], [1440, 900], [390, 844]]) {
  test(`a 3000-character title at ${width} px: cut before PATHWAYS, whole in the tooltip, the page no wider`, async () => {
    const { page, context, errors } = await browser.open(null, { viewport: { width, height } });
    await page.goto(`${browser.origin}/web/index.html?path=create`);
    await page.waitForFunction(() => window.ULMA && window.__rarareviBooted === true);
    await page.evaluate((name) => window.ULMA.catalogue.modes.armSession({ name }), TITLE);
    await page.waitForFunction((n) => document.getElementById('ro-session').title.length === n, TITLE.length);
    const m = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const ro = document.getElementById('ro-session');
      return {
        wide: document.documentElement.scrollWidth, right: box('ro-session').right, pathways: box('choose-pathway').left,
        cut: ro.scrollWidth > ro.clientWidth, ellipsis: getComputedStyle(ro).textOverflow,
      };
    });
    assert.equal(m.wide, width);
    assert.ok(m.right < m.pathways, `the title ends at ${m.right}, PATHWAYS starts at ${m.pathways}`);
    assert.deepEqual([m.cut, m.ellipsis], [true, 'ellipsis']);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('at 390 px the catalogue is no wider than the phone and its masthead readouts stand apart', async () => {
  const { page, context, errors } = await browser.open(null, { viewport: { width: 390, height: 844 } });
  await page.goto(`${browser.origin}/web/library.html?path=play`);
  await page.waitForFunction(() => document.getElementById('ro-rev').textContent !== 'REV');
  const m = await page.evaluate(() => ({
    wide: document.documentElement.scrollWidth,
    boxes: [...document.querySelectorAll('.library-masthead .ro-value')].map((n) => { const r = n.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; }),
  }));
  assert.equal(m.wide, 390);
  assert.ok(m.boxes.length >= 2);
  for (const [i, a] of m.boxes.entries()) {
    assert.ok(a.r <= 390 && a.l >= 0, `readout ${i} at ${a.l}..${a.r}`);
    for (const b of m.boxes.slice(i + 1)) {
      const overlap = a.l < b.r + 8 && b.l < a.r + 8 && a.t < b.b && b.t < a.b;
      assert.ok(!overlap, `readouts run together: ${JSON.stringify([a, b])}`);
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('at 390 px the instrument is no wider than the phone', async () => {
  const { page, context, errors } = await browser.open(null, { viewport: { width: 390, height: 844 } });
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.ULMA && window.__rarareviBooted === true);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
  assert.deepEqual(errors, []);
  await context.close();
});
