// The instrument page's first frames, as Chromium paints them: a page that boots the Player never
// paints a frame of the complete instrument (its masthead, rack or console), from the first frame
// to the Player's title. A frame is sampled in its animation-frame callback, which runs just
// before that frame's style, layout and paint.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';
import { installFakeHost } from '../support/fake-host.js';

let b;
before(async () => { b = await launchBrowser(); });
after(async () => { await b.close(); });

const FRAME_PROBE = () => {
  window.__frames = [];
  const seen = (id) => {
    const node = document.getElementById(id);
    if (!node) return false;
    const box = node.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(node).visibility !== 'hidden';
  };
  const sample = () => {
    const title = document.querySelector('#player-shell .pl-title');
    window.__frames.push({
      instrument: ['masthead', 'rack', 'spine'].filter(seen),
      player: Boolean(title && title.textContent && seen('player-shell')),
      booted: window.__rarareviBooted === true,
    });
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
};

async function firstFrames({ host, search = '', until }) {
  const { page, context, errors } = await b.open(null);
  if (host) await installFakeHost(page, host);
  await page.addInitScript(FRAME_PROBE);
  await page.goto(`${b.origin}/web/index.html${search}`);
  await page.waitForFunction(until);
  const frames = await page.evaluate(() => window.__frames);
  await context.close();
  return { frames, errors };
}

// [where, how the page is opened]: the Player flavour of the window, and a browser's player profile.
for (const [name, options] of [
  ['the Player flavour of the window', { host: { flavour: 'player' } }],
  ['a browser under the player profile', { search: '?profile=player' }],
]) {
  test(`${name}: no painted frame holds the instrument, from the first to the Player's title`, async () => {
    const { frames, errors } = await firstFrames({ ...options, until: () => window.__frames.some((f) => f.player) });
    assert.ok(frames.length > 1, `frames sampled: ${frames.length}`);
    const shown = frames.filter((f) => f.instrument.length);
    assert.deepEqual(shown, [], `${shown.length} of ${frames.length} frames held ${JSON.stringify(shown[0])}`);
    assert.deepEqual(errors, []);
  });
}

// The probe sees the instrument where it is painted: the complete instrument's own first frames.
test('the Studio flavour paints the instrument (the probe sees it)', async () => {
  const { frames } = await firstFrames({ host: { flavour: 'studio' }, until: () => window.__frames.some((f) => f.booted) });
  assert.ok(frames.some((f) => f.instrument.includes('masthead')), JSON.stringify(frames.slice(-1)));
});
