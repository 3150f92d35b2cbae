// The live chamber's retired rooms on the real instrument page in Chromium: each applied recipe
// replaces the room, and once the old ones have rung out a forced collection finds the page's
// heap (array buffers included) where it began.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

// One room's impulse is about 1.75 MB: twenty kept would add 35 MB.
const HEAP_SLACK_MB = 4;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

test('twenty applied recipes leave the heap where it began once their rooms have rung out', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.ULMA && window.ULMA.audio);
  await page.evaluate(() => window.ULMA.audio.engage(0.05));
  // The room plays in the worklet before the measure starts.
  await page.waitForFunction(async () => {
    const chamber = window.ULMA.audio.nodes && window.ULMA.audio.nodes.chamber;
    if (!chamber || !chamber.split) return false;
    await chamber.ready();
    return true;
  });
  const cdp = await context.newCDPSession(page);
  const heapMB = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const u = await cdp.send('Runtime.getHeapUsage');
    return (u.usedSize + (u.backingStorageSize || 0)) / 2 ** 20;
  };
  const apply = (i) => page.evaluate((k) => window.ULMA.applyRecipe({ ...window.ULMA.captureRecipe(), cutoff: 1000 + 50 * k }), i);
  const rungOut = () => page.waitForFunction(() => window.ULMA.audio.nodes.chamber.retiring === 0, null, { polling: 200 });

  // One recipe first, so what the first apply makes once is in the baseline.
  await apply(0);
  await rungOut();
  const start = await heapMB();
  const retired = [];
  for (let i = 1; i <= 20; i++) {
    await apply(i);
    retired.push(await page.evaluate(() => window.ULMA.audio.nodes.chamber.retiring));
  }
  assert.ok(Math.max(...retired) >= 10, `each recipe replaced the room: ${retired.join(' ')} ringing out`);
  await rungOut();
  const end = await heapMB();
  assert.ok(end - start < HEAP_SLACK_MB, `heap ${start.toFixed(1)} MB before, ${end.toFixed(1)} MB after twenty recipes`);
  assert.ok(await page.evaluate(() => window.ULMA.audio.nodes.chamber.split), 'the room still plays in the worklet');
  assert.deepEqual(errors, []);
});
