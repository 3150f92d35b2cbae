// The public pages as a visitor meets them, over the real web host: both viewports, every link,
// scripts off, and the way into the browser instrument.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from '../support/browser.js';
import { startWebHost } from '../support/web-host.js';
import { REPO_ROOT } from '../support/static-server.js';

const OUT = path.join(REPO_ROOT, 'test-output/public');
const PAGES = [['/', 'landing'], ['/facilitators', 'facilitators'], ['/facilitators/', 'facilitators']];
const VIEWPORTS = [{ width: 1440, height: 900 }, { width: 390, height: 844 }];

let host;
let browser;
before(async () => {
  fs.mkdirSync(OUT, { recursive: true });
  host = await startWebHost();
  browser = await chromium.launch({
    executablePath: findChromium(), headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
  await host?.close();
});

// A loaded machine boots the instrument slowly: states are awaited with a wide bound.
const STATE_WAIT = 120000;
async function newContext(options = {}) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(STATE_WAIT);
  return context;
}

// Follows redirects like a browser; answers the final status.
function finalStatus(url, hops = 5) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      res.resume();
      if (res.statusCode >= 300 && res.statusCode < 400 && res.headers.location && hops > 0) {
        resolve(finalStatus(new URL(res.headers.location, url).href, hops - 1));
      } else resolve(res.statusCode);
    }).on('error', reject);
  });
}

for (const [route, name] of PAGES) {
  for (const viewport of VIEWPORTS) {
    test(`${route} at ${viewport.width} × ${viewport.height}: blocks drawn, no sideways scroll, every link resolves`, async () => {
      const context = await newContext({ viewport });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e));
      await page.goto(host.origin + route);
      await page.locator('.pathway, .method, .footer').first().waitFor();
      await page.locator('footer .footer-parent svg').waitFor();
      const layout = await page.evaluate(() => ({
        scroll: document.scrollingElement.scrollWidth,
        width: window.innerWidth,
        current: [...document.querySelectorAll('nav a[aria-current="page"]')].map((a) => a.getAttribute('href')),
        links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
        hero: document.querySelector('img[data-hero]').naturalWidth,
      }));
      assert.ok(layout.scroll <= layout.width, `page scrolls sideways: ${layout.scroll} > ${layout.width}`);
      assert.deepEqual(layout.current, route === '/' ? [] : ['/facilitators']);
      assert.ok(layout.hero > 0, 'the hero artwork loaded');
      for (const link of new Set(layout.links.filter((h) => h.startsWith(host.origin)).map((h) => h.split('#')[0]))) {
        assert.equal(await finalStatus(link), 200, `${link} from ${route}`);
      }
      await page.screenshot({ path: path.join(OUT, `${name}${route.endsWith('/') && route.length > 1 ? '-slash' : ''}-${viewport.width}.png`), fullPage: true });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
}

test('with scripts off each public page still shows its argument, artwork and links', async () => {
  const context = await newContext({ javaScriptEnabled: false, viewport: VIEWPORTS[0] });
  const page = await context.newPage();
  for (const route of ['/', '/facilitators']) {
    await page.goto(host.origin + route);
    const seen = await page.evaluate(() => ({
      heading: document.querySelector('main h1')?.textContent.trim(),
      links: [...document.querySelectorAll('main a[href]')].map((a) => a.getAttribute('href')),
      shot: !!document.querySelector('.band.dark img'),
      styled: getComputedStyle(document.body).backgroundColor,
    }));
    assert.ok(seen.heading && seen.heading.length > 3, `${route} shows its heading`);
    assert.ok(seen.links.some((l) => l.startsWith('/experience')) && seen.links.includes('/catalogue'), `${route} links into the instrument`);
    assert.ok(seen.shot, `${route} shows its screenshot`);
    assert.equal(seen.styled, 'rgb(242, 238, 230)', 'the paper ground comes from the style sheet');
  }
  await context.close();
});

test('a hero artwork that fails falls back to the drawing once and is never retried', async () => {
  const context = await newContext();
  const page = await context.newPage();
  const asked = { art: 0, fallback: 0 };
  await page.route('**/assets/brand/ulma-cymatic-field.png', (r) => { asked.art++; return r.fulfill({ status: 404, body: '' }); });
  await page.route('**/assets/brand/hero-fallback.svg', (r) => { asked.fallback++; return r.fulfill({ status: 404, body: '' }); });
  await page.goto(host.origin + '/');
  await page.waitForFunction(() => document.querySelector('img[data-hero]').getAttribute('src').endsWith('hero-fallback.svg'));
  await page.waitForFunction(() => document.querySelector('img[data-hero]').complete);
  assert.equal(asked.art, 1);
  assert.equal(asked.fallback, 1);
  await context.close();
});

test('/experience opens the browser instrument in the public-demo profile; a bare visit is led to its catalogue', async () => {
  const context = await newContext({ viewport: VIEWPORTS[0] });
  const page = await context.newPage();
  await page.goto(`${host.origin}/experience?path=create`);
  await page.waitForURL(/\/index\.html\?/);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const url = new URL(page.url());
  assert.equal(url.searchParams.get('profile'), 'web-demo');
  assert.equal(await page.evaluate(() => window.__ULMA_WEB_DEMO__), true);
  // "/instrument" → "/experience" → the play pathway, which with nothing addressed opens the catalogue.
  await page.goto(`${host.origin}/instrument`);
  await page.waitForURL(/\/library\.html\?/);
  const led = new URL(page.url());
  assert.equal(led.searchParams.get('profile'), 'web-demo');
  assert.equal(led.searchParams.get('path'), 'play');
  await context.close();
});

// The development server over the front end's folder, on a free loopback port.
async function startDevServer() {
  const child = spawn('python3', [path.join(REPO_ROOT, 'web/serve.py'), '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const origin = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`serve.py exited ${code}`)));
  });
  return { origin, close: () => child.kill() };
}

test('on the development server every link of the create page is followed to a page that answers', async () => {
  const dev = await startDevServer();
  const context = await newContext({ viewport: VIEWPORTS[0] });
  const page = await context.newPage();
  try {
    await page.goto(`${dev.origin}/create.html`);
    const hrefs = [...new Set(await page.locator('a[href^="/"]').evaluateAll((as) => as.map((a) => a.getAttribute('href'))))];
    for (const want of ['/experience', '/catalogue', '/facilitators']) assert.ok(hrefs.includes(want), `the create page links ${want}`);
    for (const href of hrefs) {
      await page.goto(`${dev.origin}/create.html`);
      const [answer] = await Promise.all([
        page.waitForNavigation(),
        page.locator(`a[href="${href}"]`).first().click(),
      ]);
      assert.equal(answer.status(), 200, `${href} from the create page`);
    }
  } finally {
    await context.close();
    dev.close();
  }
});

test('on a phone the ledgers fold, term over value, and every value keeps to two lines', async () => {
  const context = await newContext({ viewport: VIEWPORTS[1] });
  const page = await context.newPage();
  for (const route of ['/']) {
    await page.goto(host.origin + route);
    await page.locator('.ledger-row').first().waitFor();
    const rows = await page.$$eval('.ledger-row', (all) => all.map((row) => {
      const dt = row.querySelector('dt').getBoundingClientRect();
      const dd = row.querySelector('dd');
      const box = dd.getBoundingClientRect();
      return { term: row.querySelector('dt').textContent, under: box.top >= dt.bottom - 0.5, lines: Math.round(box.height / parseFloat(getComputedStyle(dd).lineHeight)) };
    }));
    assert.ok(rows.length > 0, route);
    for (const r of rows) assert.ok(r.under && r.lines <= 2, `${route} ${r.term}: ${JSON.stringify(r)}`);
  }
  await context.close();
});

test('"OPEN THE INSTRUMENT →" on the landing, rooms and create pages opens the instrument, not its catalogue', async () => {
  const dev = await startDevServer();
  const context = await newContext({ viewport: VIEWPORTS[0] });
  const page = await context.newPage();
  try {
    for (const [origin, route] of [[host.origin, '/'], [host.origin, '/facilitators'], [dev.origin, '/create.html']]) {
      await page.goto(origin + route);
      await Promise.all([page.waitForURL(/\/index\.html\?/), page.locator('main a', { hasText: 'OPEN THE INSTRUMENT →' }).first().click()]);
      await page.waitForFunction(() => window.__rarareviBooted === true);
      const url = new URL(page.url());
      assert.deepEqual([url.searchParams.get('profile'), url.searchParams.get('path')], ['web-demo', 'create'], route);
      assert.match(page.url(), /\/index\.html\?/, `${route} stays on the instrument`);
    }
  } finally {
    await context.close();
    dev.close();
  }
});
