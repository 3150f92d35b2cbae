// Shared Chromium harness for browser tests: Debian's chromium driven by playwright-core,
// a fresh context per test, pages served from the repository root.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import { startStaticServer } from './static-server.js';

export function findChromium() {
  if (process.env.ULMA_CHROMIUM) return process.env.ULMA_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium found on PATH (set ULMA_CHROMIUM)');
}

const ARGS = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
  '--use-fake-ui-for-media-stream',
];
const FAKE_DEVICES = '--use-fake-device-for-media-stream';

// How long a page wait may take before it counts as a failure (Playwright's own is 30 s).
export const STATE_WAIT_MS = 90000;

// Starts one browser and one server for a test file. Call `close()` in an `after` hook.
// `args` adds switches (e.g. a fake microphone's file); `fakeDevices: false` leaves the browser
// with the machine's own devices (none here: a machine without a camera).
export async function launchBrowser({ userDataDir, args = [], fakeDevices = true } = {}) {
  const server = await startStaticServer();
  const options = { executablePath: findChromium(), headless: true, args: [...ARGS, ...(fakeDevices ? [FAKE_DEVICES] : []), ...args], timeout: 120000 };
  let browser = null;
  let persistent = null;
  if (userDataDir) persistent = await chromium.launchPersistentContext(userDataDir, options);
  else browser = await chromium.launch(options);
  return {
    origin: server.origin,
    browser,
    persistent,
    // A fresh context and page; `url` is relative to the repository root ("/web/index.html").
    async open(url, contextOptions = {}) {
      const context = persistent || (await browser.newContext({ viewport: { width: 1440, height: 900 }, ...contextOptions }));
      const page = await context.newPage();
      // Waits end at their state; the bound is for a state never reached, on a loaded machine.
      page.setDefaultTimeout(STATE_WAIT_MS);
      const errors = [];
      page.on('pageerror', (e) => errors.push(e));
      if (url) await page.goto(server.origin + url);
      return { page, context, errors };
    },
    async close() {
      if (persistent) await persistent.close();
      if (browser) await browser.close();
      await server.close();
    },
  };
}

// Fake timers for a page, installed before it loads and paused: the page's timers then fire
// only when the test advances them with `page.clock.runFor(ms)`. The pause lies well ahead of
// the install, so a slow machine cannot carry the clock past it first.
export async function pausePageClock(page, at = 600000) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(at);
}

// Replaces one served file for a page, e.g. a module with a stub (`body` is its text).
export function stubFile(page, urlGlob, body, contentType = 'text/javascript') {
  return page.route(urlGlob, (route) => route.fulfill({ status: 200, contentType, body }));
}

// One browser and one page at `url` for every test of a file: `use(page)` hears the page once
// it is open.
export function sharePage(url, use) {
  let browser;
  before(async () => {
    browser = await launchBrowser();
    use((await browser.open(url)).page);
  });
  after(() => browser.close());
}
