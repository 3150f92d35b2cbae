// The web build is the public demo at every address a visitor can type; the front end's own
// folder, which the desktop window and the development server serve, stays the full instrument.
// Each folder is served at the root by a plain static server, as a host would publish it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../support/browser.js';
import { startStaticServer, REPO_ROOT } from '../support/static-server.js';
import { DIST_WEB } from '../support/web-host.js';

const WEB = path.join(REPO_ROOT, 'web');
const WITHHELD = ['TAPE', 'STEMS', 'SAVE', 'SAVE FIELD', 'EXPORT PLATE', 'LOAD'];

let b;
const servers = {};
before(async () => {
  if (!fs.existsSync(path.join(DIST_WEB, 'index.html'))) throw new Error('no web build in dist-web (run make build)');
  b = await launchBrowser();
  servers.dist = await startStaticServer(DIST_WEB);
  servers.web = await startStaticServer(WEB);
});
after(async () => {
  await b?.close();
  for (const s of Object.values(servers)) await s.close();
});

// The page's profile once it has applied it, and the state of each export and keeping control.
async function booted(where, address) {
  const { page, context, errors } = await b.open(null);
  try {
    await page.goto(servers[where].origin + address);
    await page.waitForFunction(() => document.documentElement.dataset.profile);
    if (address.startsWith('/index.html')) await page.waitForFunction(() => window.__rarareviBooted === true);
    const state = await page.evaluate((labels) => {
      const controls = {};
      for (const el of document.querySelectorAll('button')) {
        const label = el.textContent.trim();
        if (labels.includes(label) && !(label in controls)) controls[label] = el.hidden || el.disabled ? 'withheld' : 'offered';
      }
      return { profile: document.documentElement.dataset.profile, demoFlag: window.__ULMA_WEB_DEMO__ === true, controls };
    }, WITHHELD);
    assert.deepEqual(errors.map(String), [], `${where}${address}: page errors`);
    return state;
  } finally {
    await context.close();
  }
}

// [folder, address, profile]
const INSTRUMENT_CASES = [
  ['dist', '/index.html', 'web-demo'],
  ['dist', '/index.html?profile=full', 'web-demo'],
  ['dist', '/index.html?profile=player&path=create', 'web-demo'],
  ['dist', '/index.html?profile=Web-Demo', 'web-demo'],
  ['web', '/index.html', 'full'],
  ['web', '/index.html?path=create', 'full'],
  ['web', '/index.html?profile=web-demo&path=create', 'web-demo'],
];

test('the instrument page: the web build withholds every export at any address, the front end offers them', async () => {
  for (const [where, address, profile] of INSTRUMENT_CASES) {
    const state = await booted(where, address);
    assert.equal(state.profile, profile, `${where}${address}`);
    assert.equal(state.demoFlag, profile === 'web-demo', `${where}${address}: the demo flag`);
    const want = profile === 'web-demo' ? 'withheld' : 'offered';
    assert.deepEqual(state.controls, Object.fromEntries(WITHHELD.map((l) => [l, want])), `${where}${address}`);
  }
});

test('the catalogue page: web-demo in the web build whatever the query, full in the front end', async () => {
  for (const [where, address, profile] of [['dist', '/library.html', 'web-demo'], ['dist', '/library.html?profile=full', 'web-demo'],
    ['web', '/library.html', 'full'], ['web', '/library.html?profile=web-demo', 'web-demo']]) {
    assert.equal((await booted(where, address)).profile, profile, `${where}${address}`);
  }
});

test('every page of the web build resolves the demo profile; the front end\'s pages do not', async () => {
  // The two redirect pages hand over to the demo themselves (their own test follows them).
  const pages = fs.readdirSync(WEB).filter((n) => n.endsWith('.html') && !['experience.html', 'catalogue.html'].includes(n));
  assert.ok(pages.length >= 9, pages.join());
  const { page, context } = await b.open(null);
  // Only the page's head matters: the profile is read from the document itself.
  await page.route('**/*.js', (r) => r.request().url().includes('/src/foundation/') ? r.continue() : r.abort());
  try {
    for (const name of pages) {
      for (const [where, want] of [['dist', 'web-demo'], ['web', 'full']]) {
        await page.goto(`${servers[where].origin}/${name}?profile=full`, { waitUntil: 'domcontentloaded' });
        const id = await page.evaluate(async () => (await import('/src/foundation/profile.js')).runtimeProfile().id);
        assert.equal(id, want, `${where}/${name}`);
      }
    }
  } finally {
    await context.close();
  }
});
