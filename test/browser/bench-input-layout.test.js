// The input section's status line on the real page, in a Chromium with no microphone: the
// refusal it writes is read beside the press, and no control of the section is ever under it,
// wherever the rail is scrolled, at the window's smallest size and a common desktop one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { INPUT_SECTION } from '../support/input-bench.js';

const REFUSED = 'CAPTURE REFUSED — no device or permission';

let browser;
before(async () => { browser = await launchBrowser({ fakeDevices: false }); });
after(async () => { await browser.close(); });

for (const [width, height] of [[1100, 660], [1440, 900]]) {
  test(`at ${width} × ${height} a refused capture is read beside the press and covers no control`, async () => {
    const { page, errors } = await browser.open('/web/index.html?path=create', { viewport: { width, height } });
    await page.waitForFunction(() => window.__rarareviBooted === true);
    await page.click('.bench-page[data-page="chain"]');
    const capture = page.locator(`${INPUT_SECTION} button`, { hasText: 'CAPTURE INPUT' }).first();
    await capture.scrollIntoViewIfNeeded();
    await capture.click();
    await page.waitForFunction(([sel, t]) => document.querySelector(`${sel} .bench-input-status`).textContent === t, [INPUT_SECTION, REFUSED]);
    const seen = await page.evaluate(([sel]) => {
      const line = document.querySelector(`${sel} .bench-input-status`);
      const r = line.getBoundingClientRect();
      const at = document.elementFromPoint(r.left + 4, r.top + 4);
      return { lineSeen: !!at && line.contains(at), top: r.top, bottom: r.bottom };
    }, [INPUT_SECTION]);
    assert.ok(seen.lineSeen, `the refusal is in view after the press: ${JSON.stringify(seen)}`);
    // Each control brought to the rail's foot, then to its top: the line is over none of them.
    const covered = await page.evaluate(async ([sel]) => {
      const line = document.querySelector(`${sel} .bench-input-status`);
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const hits = [];
      const controls = [...document.querySelectorAll(`${sel} button, ${sel} select, ${sel} summary, ${sel} input:not([type=file])`)].filter((c) => c.getClientRects().length);
      for (const c of controls) {
        for (const block of ['end', 'start']) {
          c.scrollIntoView({ block });
          await frame();
          const a = c.getBoundingClientRect();
          const b = line.getBoundingClientRect();
          const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
          const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
          if (x > 0 && y > 0) hits.push(`${c.textContent.trim() || c.tagName} (${block}): ${x.toFixed(0)} × ${y.toFixed(0)} px`);
        }
      }
      return { hits, count: controls.length };
    }, [INPUT_SECTION]);
    assert.ok(covered.count >= 8, `the section's controls were walked: ${covered.count}`);
    assert.deepEqual(covered.hits, []);
    assert.deepEqual(errors.map(String), []);
  });
}
