// What assistive technology is told, by a standard engine: axe-core over every page of the
// front end as the window serves it (web/ at the root, as ulma://localhost/ does) and of the web
// build (dist-web, the public demo's doorways and their redirects too), the instrument in its main states among them. No
// critical or serious finding stands, but for the contrast of the pages' own palettes, which
// the list below names pair by pair.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { launchBrowser } from '../support/browser.js';
import path from 'node:path';
import { startStaticServer, REPO_ROOT } from '../support/static-server.js';
import { DIST_WEB } from '../support/web-host.js';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// Contrast findings allowed by rule: the pigments the pages are made of, foreground on
// background, as the style sheets and the Player's neutral palette set them.
const PALETTE_CONTRAST = Object.freeze([
  { fg: '#6c675f', bg: '#141218', why: 'ash on void' },
  { fg: '#6c675f', bg: '#18151d', why: 'ash on warm void (masthead, rails)' },
  { fg: '#6c675f', bg: '#1c1922', why: 'ash on plate (console keys)' },
  { fg: '#6c675f', bg: '#262023', why: 'ash on an open console block\'s amber tint' },
  { fg: '#a35f4d', bg: '#141218', why: 'iron on void' },
  { fg: '#756045', bg: '#141218', why: 'amber at the stance switch\'s resting 55 % on void' },
  { fg: '#635f5b', bg: '#141218', why: 'ivory-dim at the stance switch\'s resting 55 % on void' },
  { fg: '#a96d48', bg: '#e7e0d2', why: 'the Player\'s accent on its vessel' },
  { fg: '#8d7b6a', bg: '#e7e0d2', why: 'the Player\'s trace on its vessel' },
  { fg: '#d4553a', bg: '#f2eee6', why: 'the public pages\' coral on paper' },
  { fg: '#3f93b8', bg: '#f2eee6', why: 'the public pages\' cyan on paper' },
]);
const allowed = (d) => PALETTE_CONTRAST.find((p) => d && p.fg === d.fgColor && p.bg === d.bgColor);

// The instrument's states: each acts on the page after it has booted.
const booted = (page) => page.waitForFunction(() => window.__rarareviBooted === true);
const STATES = {
  rest: booted,
  threshold: async (page) => {
    await booted(page);
    await page.locator('#pathway-threshold').waitFor({ state: 'visible' });
  },
  depth: async (page) => {
    await booted(page);
    await page.click('#instrument-depth');
    await page.waitForFunction(() => document.body.classList.contains('instrument'));
  },
  drawer: async (page) => {
    await booted(page);
    await page.click('.spine-block[data-drawer="capture"]');
    await page.waitForFunction(() => document.querySelector('.spine-block[data-drawer="capture"]').getAttribute('aria-expanded') === 'true');
  },
  observe: async (page) => {
    await booted(page);
    await page.click('#enter-chamber');
    await page.waitForFunction(() => document.body.classList.contains('chamber'));
    await page.waitForFunction(() => Number(getComputedStyle(document.getElementById('chamber-bar')).opacity) > 0.99);
  },
  staged: async (page) => {
    await booted(page);
    await page.locator('#session-badge').waitFor({ state: 'visible' });
  },
  ready: async (page) => {
    await booted(page);
    await page.locator('#field-ready').waitFor({ state: 'visible' });
  },
  player: async (page) => {
    await booted(page);
    await page.locator('#player-shell').waitFor({ state: 'visible' });
  },
  loaded: (page) => page.waitForLoadState('load'),
};

const PAGES = [
  ['/index.html?path=create', 'rest'], ['/index.html', 'threshold'], ['/index.html?path=create', 'depth'],
  ['/index.html?path=create', 'drawer'], ['/index.html?path=create', 'observe'],
  ['/index.html?path=create&session=cf-orage', 'staged'], ['/index.html?path=create&session=cf-orage', 'observe'],
  ['/index.html?path=guide&session=cf-orage', 'ready'],
  ['/index.html?profile=player', 'player'], ['/library.html?path=play', 'loaded'], ['/enter.html', 'loaded'],
  ['/breath.html?path=create', 'loaded'], ['/mood.html', 'loaded'], ['/vororuz.html', 'loaded'],
  ['/create.html', 'loaded'], ['/landing.html', 'loaded'], ['/facilitators.html', 'loaded'], ['/evidence-ledger.html', 'loaded'],
];
// The web build is the demo at every address, so it has no Player; it adds its doorways, which
// lead on to the demo's instrument and catalogue.
const WEB_BUILD_PAGES = [...PAGES.filter(([, state]) => state !== 'player'),
  ['/experience.html?path=create', 'rest'], ['/catalogue.html', 'loaded']];

let browser;
let windowPages;
let webBuild;
before(async () => {
  browser = await launchBrowser();
  // Both at their root: the public pages link their style sheets and doorways from it.
  windowPages = await startStaticServer(path.join(REPO_ROOT, 'web'));
  if (!fs.existsSync(path.join(DIST_WEB, 'index.html'))) throw new Error('no web build in dist-web (run make build)');
  webBuild = await startStaticServer(DIST_WEB);
});
after(async () => {
  await browser.close();
  await windowPages.close();
  if (webBuild) await webBuild.close();
});

async function findings(origin, url, state) {
  const { page, context, errors } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await page.goto(origin + url);
  await STATES[state](page);
  // A page or panel that fades in is read once its fade has ended (endless pulses go on).
  await page.evaluate(async () => {
    await document.fonts.ready;
    const finite = document.getAnimations().filter((a) => Number.isFinite(a.effect?.getComputedTiming().endTime));
    await Promise.all(finite.map((a) => a.finished.catch(() => {})));
  });
  await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious').map((v) => ({
      id: v.id, impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), data: (n.any[0] || {}).data || null })),
    }));
  });
  await context.close();
  const failing = [];
  const palette = [];
  for (const v of violations) {
    for (const n of v.nodes) {
      const pair = v.id === 'color-contrast' ? allowed(n.data) : null;
      if (pair) palette.push(`${pair.why}: ${n.target}`);
      else failing.push(`${v.impact} ${v.id}: ${n.target}${n.data && n.data.fgColor ? ` (${n.data.fgColor} on ${n.data.bgColor}, ${n.data.contrastRatio})` : ''}`);
    }
  }
  return { failing, palette, errors: errors.map(String) };
}

for (const [build, pages] of [['the pages as the window serves them', PAGES], ['the web build', WEB_BUILD_PAGES]]) {
  test(`axe-core: no critical or serious finding on ${build}, but for the palette's own contrast`, { timeout: 600000 }, async (t) => {
    const origin = build === 'the web build' ? webBuild.origin : windowPages.origin;
    const failing = [];
    for (const [url, state] of pages) {
      const r = await findings(origin, url, state);
      failing.push(...r.failing.map((f) => `${url} (${state}): ${f}`));
      if (r.palette.length) t.diagnostic(`${url} (${state}): ${r.palette.length} allowed palette contrasts (${[...new Set(r.palette.map((p) => p.split(':')[0]))].join('; ')})`);
    }
    assert.deepEqual(failing, []);
  });
}
