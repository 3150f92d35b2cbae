// The bench's input section on the real page, in a Chromium whose fake microphone plays a tone
// the test writes into a folder of its own (takes filed by the test go there too).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from './browser.js';
import { writeToneWav } from './tone-wav.js';

export const INPUT_SECTION = '[data-section="input"]';

export async function openInputBench(prefix, tone) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const wav = path.join(dir, 'tone-330.wav');
  writeToneWav(wav, tone);
  const browser = await launchBrowser({ args: [`--use-file-for-fake-audio-capture=${wav}`] });
  const { page } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('.bench-page[data-page="chain"]');
  return {
    dir,
    page,
    statusIs: (text) => page.waitForFunction(([sel, t]) => document.querySelector(`${sel} .bench-input-status`).textContent === t, [INPUT_SECTION, text]),
    button: (text) => page.locator(`${INPUT_SECTION} button`, { hasText: text }).first(),
    async close() {
      await browser.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
