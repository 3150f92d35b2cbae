// The public-demo redirect pages, served from the front end's root as the web host serves them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from '../support/browser.js';
import { startStaticServer, REPO_ROOT } from '../support/static-server.js';

const WEB = path.join(REPO_ROOT, 'web');
let server;
let browser;
before(async () => {
  server = await startStaticServer(WEB);
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: ['--disable-gpu'] });
});
after(async () => { await browser.close(); await server.close(); });

async function landing(url, { alias } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  // Keep the instrument itself out of it: only the address it is reached at matters here.
  await page.route('**/index.html*', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>landed</title>' }));
  await page.route('**/library.html*', (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>landed</title>' }));
  if (alias) {
    // A web-host route such as "/experience/" answers the page itself at that address.
    const [from, file] = alias;
    await page.route(`**${from}*`, (r) => r.fulfill({ contentType: 'text/html', body: fs.readFileSync(path.join(WEB, file), 'utf8') }));
  }
  await page.goto(server.origin + url);
  await page.waitForFunction(() => document.title === 'landed');
  const u = new URL(page.url());
  const title = u.pathname;
  await context.close();
  return `${title}${u.search}`;
}

// [address, expected landing]
const CASES = [
  ['/experience.html', '/index.html?profile=web-demo&path=play'],
  ['/experience.html?session=cf-aube&profile=full', '/index.html?session=cf-aube&profile=web-demo&path=play'],
  ['/experience.html?path=guide', '/index.html?path=guide&profile=web-demo'],
  ['/catalogue.html', '/library.html?profile=web-demo&path=play'],
  ['/catalogue.html?observe=performance', '/library.html?observe=performance&profile=web-demo&path=play'],
];

test('experience and catalogue hand over to the demo with its profile and pathway', async () => {
  for (const [url, want] of CASES) assert.equal(await landing(url), want, url);
});

test('reached through a route with a trailing slash, they still land at the root', async () => {
  assert.equal(await landing('/experience/', { alias: ['/experience/', 'experience.html'] }), '/index.html?profile=web-demo&path=play');
  assert.equal(await landing('/catalogue/?path=guide', { alias: ['/catalogue/', 'catalogue.html'] }), '/library.html?path=guide&profile=web-demo');
});

test('the pages ask not to be indexed and carry their titles', () => {
  for (const [file, title] of [['experience.html', 'ULMA · EXPERIENCE'], ['catalogue.html', 'ULMA · CATALOGUE']]) {
    const text = fs.readFileSync(path.join(WEB, file), 'utf8');
    assert.match(text, /<meta name="robots" content="noindex">/);
    assert.ok(text.includes(`<title>${title}</title>`));
  }
});
