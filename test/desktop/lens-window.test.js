// SPECIMEN and NEURAL drawn in the real desktop window (WebKitGTK, the test build) and in
// Chromium with the same state: both light their pigment alike, and SPECIMEN's bloom is as soft
// in the window as in Chromium (the window's canvas draws no `filter`). The screenshots are kept
// in ULMA_SHOTS (or the temporary folder) to be looked at.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';
import { launchBrowser } from '../support/browser.js';

const SHOTS = process.env.ULMA_SHOTS || os.tmpdir();
const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');
const save = (engine, r) => {
  const file = path.join(SHOTS, `ulma-lens-${r.name.toLowerCase()}-${engine}.png`);
  fs.writeFileSync(file, Buffer.from(r.png.split(',')[1], 'base64'));
  return file;
};

test('SPECIMEN and NEURAL look alike in the desktop window and in Chromium', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await runInWindow({ page: '/__selftest/bench-blank.html', probe: '/__selftest/lens-shot.js', timeoutMs: 180000 });
  assert.equal(run.error, null, `${run.error}\n${run.lines.join('\n')}\n${run.stderr}`);
  const browser = await launchBrowser();
  let chromium;
  try {
    const { page } = await browser.open('/test/browser/');
    chromium = await page.evaluate(async () => {
      const { shootLens } = await import('/host/tests/selftest/lens-shot-frames.js');
      return [await shootLens({ root: '/web', file: 'specimen', name: 'SPECIMEN' }), await shootLens({ root: '/web', file: 'neural', name: 'NEURAL' })];
    });
  } finally {
    await browser.close();
  }
  for (const [i, w] of run.result.entries()) {
    const c = chromium[i];
    save('window', w);
    save('chromium', c);
    assert.ok(w.share > 0.005, `${w.name} lit share in the window ${w.share}`);
    assert.ok(Math.abs(w.share - c.share) / c.share < 0.35, `${w.name} lit share: window ${w.share}, Chromium ${c.share}`);
    assert.ok(Math.abs(w.meanLum - c.meanLum) / c.meanLum < 0.1, `${w.name} luminance: window ${w.meanLum}, Chromium ${c.meanLum}`);
  }
  const [ws, cs] = [run.result[0].bloomSoft, chromium[0].bloomSoft];
  assert.ok(cs > 0.5, `Chromium's bloom is soft: ${cs}`);
  assert.ok(Math.abs(ws - cs) < 0.1, `SPECIMEN bloom softness: window ${ws}, Chromium ${cs}`);
});
