// The instrument page's watchdogs and boot branch, with the instrument module stubbed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import path from 'node:path';
import { launchBrowser, pausePageClock, stubFile } from '../support/browser.js';
import { installFakeHost } from '../support/fake-host.js';
import { REPO_ROOT } from '../support/static-server.js';

const MAIN = '**/web/src/instrument/main.js';
const NEVER_BOOTS = 'window.__instrumentLoaded = true;';
const BOOTS = `import { markBooted } from '../foundation/boot.js';
import { runtimeProfile } from '../foundation/profile.js';
window.__instrumentLoaded = true;
window.__profileAtLoad = runtimeProfile().id;
window.__plateAtLoad = Boolean(document.getElementById('boot-plate'));
markBooted();`;

let b;
before(async () => { b = await launchBrowser(); });
after(async () => { await b.close(); });

const overlays = (page) => page.evaluate(() => ['boot-plate', 'boot-warning'].map((id) => {
  const el = document.getElementById(id);
  if (!el) return 'gone';
  return getComputedStyle(el).display === 'none' ? 'hidden' : 'shown';
}));

async function openIndex({ main, host, search = '' } = {}) {
  const { page, context, errors } = await b.open(null);
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  if (host) await installFakeHost(page, host);
  if (main !== undefined) await stubFile(page, MAIN, main);
  await pausePageClock(page);
  await page.goto(`${b.origin}/web/index.html${search}`);
  await page.waitForFunction(() => document.readyState === 'complete');
  return { page, context, errors, consoleErrors };
}

test('watchdogs on a served page: the plate at 400 ms, still loading at 5 s, never the not-served notice', async () => {
  const { page, context, errors } = await openIndex({ main: NEVER_BOOTS });
  await page.waitForFunction(() => window.__instrumentLoaded === true);
  assert.deepEqual(await overlays(page), ['hidden', 'hidden']);
  await page.clock.runFor(399);
  assert.deepEqual(await overlays(page), ['hidden', 'hidden']);
  await page.clock.runFor(1);
  assert.deepEqual(await overlays(page), ['shown', 'hidden']);
  assert.match(await page.innerText('#boot-plate'), /^ULMA\s+LOADING THE INSTRUMENT…$/);
  await page.clock.runFor(4599);
  assert.equal(await page.isVisible('#boot-slow'), false);
  await page.clock.runFor(1);
  assert.equal(await page.isVisible('#boot-slow'), true);
  assert.match(await page.innerText('#boot-plate'), /STILL LOADING/);
  await page.clock.runFor(60000);
  assert.deepEqual(await overlays(page), ['shown', 'hidden']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a booted page never shows either overlay', async () => {
  const { page, context, errors } = await openIndex({ main: BOOTS });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.clock.runFor(6000);
  assert.deepEqual(await overlays(page), ['gone', 'gone']);
  assert.equal(await page.evaluate(() => window.__profileAtLoad), 'full');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a file page shows the not-served notice at once, naming a server that ships everywhere', async () => {
  const { page, context } = await b.open(null);
  await pausePageClock(page);
  await page.goto(pathToFileURL(path.join(REPO_ROOT, 'web/index.html')).href);
  assert.deepEqual(await overlays(page), ['hidden', 'shown']);
  const notice = await page.innerText('#boot-warning');
  assert.match(notice, /^ULMA — NOT SERVED/);
  assert.match(notice, /HTTP/);
  assert.match(notice, /8093/);
  // The web build removes serve.py; the notice names the standard library's server instead.
  assert.doesNotMatch(notice, /serve\.py/);
  assert.match(notice, /python3 -m http\.server 8093/);
  const top = await page.evaluate(() => document.elementFromPoint(innerWidth / 2, innerHeight / 2).closest('[id^=boot-]').id);
  assert.equal(top, 'boot-warning');
  await context.close();
});

test('desktop, Player flavour: boot marked before the instrument loads, player profile whatever the address asks', async () => {
  const { page, context, errors } = await openIndex({ main: BOOTS, host: { flavour: 'player' }, search: '?profile=full' });
  await page.waitForFunction(() => window.__instrumentLoaded === true);
  assert.equal(await page.evaluate(() => window.__plateAtLoad), false);
  assert.equal(await page.evaluate(() => window.__profileAtLoad), 'player');
  await page.clock.runFor(6000);
  assert.deepEqual(await overlays(page), ['gone', 'gone']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('desktop, Studio flavour: the plate stays until the instrument has booted', async () => {
  const { page, context } = await openIndex({ main: BOOTS, host: { flavour: 'studio' } });
  await page.waitForFunction(() => window.__instrumentLoaded === true);
  assert.equal(await page.evaluate(() => window.__plateAtLoad), true);
  assert.equal(await page.evaluate(() => window.__profileAtLoad), 'full');
  await context.close();
});

test('desktop, Player flavour: a failed instrument load shows the notice instead of a blank window', async () => {
  const { page, context, consoleErrors } = await openIndex({ main: 'throw new Error("broken module");', host: { flavour: 'player' } });
  await page.waitForFunction(() => document.getElementById('boot-warning') !== null);
  assert.deepEqual(await overlays(page), ['gone', 'shown']);
  assert.match(await page.innerText('#boot-warning'), /^ULMA — DID NOT START[\s\S]*Reload the page/);
  assert.ok(consoleErrors.some((t) => t.startsWith('ULMA: boot decision failed:')), consoleErrors.join('\n'));
  await context.close();
});

// [what fails, how]: the instrument module throwing, and a module the boot branch imports that
// cannot be fetched (the boot branch's own element reports it).
for (const [name, setup] of [
  ['the instrument module throws', (page) => stubFile(page, MAIN, 'throw new Error("broken module");')],
  ['a module is not found', (page) => page.route('**/web/src/foundation/boot.js', (route) => route.fulfill({ status: 404, body: 'not found' }))],
]) {
  test(`browser, served: ${name} → the failure notice at once, with a reload`, async () => {
    const { page, context } = await b.open(null);
    await setup(page);
    await pausePageClock(page);
    await page.goto(`${b.origin}/web/index.html`);
    await page.waitForFunction(() => window.__ulmaBootFailed === true);
    assert.equal(await page.isVisible('#boot-warning'), true);
    const notice = await page.innerText('#boot-warning');
    assert.match(notice, /^ULMA — DID NOT START/);
    assert.match(notice, /Reload the page/);
    assert.doesNotMatch(notice, /NOT SERVED/);
    await page.clock.runFor(6000);
    assert.equal(await page.isVisible('#boot-slow'), false);
    const reloaded = page.waitForEvent('framenavigated');
    await page.click('#boot-reload');
    await reloaded;
    await context.close();
  });
}

test('a slow link: the real instrument held back past 5 s says it is still loading, then boots with no notice', async () => {
  const { page, context, errors } = await b.open(null);
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/web/src/instrument/main.js', async (route) => {
    await held;
    await route.continue();
  });
  await pausePageClock(page);
  await page.goto(`${b.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.clock.runFor(6000);
  assert.deepEqual(await overlays(page), ['shown', 'hidden']);
  assert.equal(await page.isVisible('#boot-slow'), true);
  release();
  await page.waitForFunction(() => window.__rarareviBooted === true);
  assert.deepEqual(await overlays(page), ['gone', 'gone']);
  assert.deepEqual(errors, []);
  await context.close();
});
