// The instrument from the window's minimum to a large size, at one and two device pixels a CSS
// pixel: every bench page unfolded and scrolled through, the depth rows, every console drawer,
// the status line, the recovery offer, each lens while the field sounds, the staged ribbon and
// OBSERVE's bar over each lens, with a staged field and without one. Nothing visible overlaps, no text is cut or covered (but for the
// covers the page means, named in the walk's list), no control lies under another element or
// past the window, no scroller hides that it scrolls, the type keeps to the page's scale, and
// the texts the lenses draw keep clear of the page's controls. A failing state leaves its
// screenshot in test-output/layout/.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../support/browser.js';
import { REPO_ROOT } from '../support/static-server.js';

const OUT = path.join(REPO_ROOT, 'test-output/layout');
const SIZES = [[1100, 660, 1], [1280, 720, 1], [1440, 900, 1], [1920, 1080, 1], [1100, 660, 2], [1440, 900, 2]];

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Opens `query` at a size and runs `walk` (an export of the walk module) in the page; answers
// the problems found, each prefixed with its state, and the states visited.
async function walkAt([width, height, dpr], query, walk) {
  const { page, context, errors } = await browser.open(null, { viewport: { width, height }, deviceScaleFactor: dpr });
  fs.mkdirSync(OUT, { recursive: true });
  const shots = [];
  await page.exposeFunction('__layoutShot', async (name) => {
    const file = path.join(OUT, `${width}x${height}@${dpr}-${name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}.png`);
    await page.screenshot({ path: file });
    shots.push(file);
  });
  await page.goto(`${browser.origin}/web/index.html${query}`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const result = await page.evaluate(async (exported) => {
    const m = await import('/host/tests/selftest/layout-walk.js');
    const problems = [];
    const seen = await m[exported](document, async (name, walked) => {
      const found = [...walked, ...m.layoutProblems(document, { canvasTexts: window.ULMA.lensTextBoxes() })];
      if (found.length) {
        problems.push(...found.map((p) => `${name}: ${p}`));
        await window.__layoutShot(name);
      }
    });
    return { problems, seen };
  }, walk);
  await context.close();
  return { ...result, shots, errors: errors.map(String) };
}

const report = (r) => `${r.problems.join('\n')}\nscreenshots: ${r.shots.join(', ') || 'none'}`;

const named = ([w, h, dpr]) => `${w} × ${h} at DPR ${dpr}`;

for (const size of SIZES) {
  test(`at ${named(size)}: bench pages, depth rows, drawers, status line, recovery offer and every lens sounding`, { timeout: 300000 }, async () => {
    const r = await walkAt(size, '?path=create', 'walkInstrument');
    assert.ok(r.seen.length >= 1 + 5 + 1 + 5 + 2 + 12, `states visited: ${r.seen.join(' · ')}`);
    assert.deepEqual(r.problems, [], report(r));
    assert.deepEqual(r.errors, []);
  });

  test(`at ${named(size)}: the staged ribbon over each lens, and OBSERVE's bar over each lens on each pathway, staged or not`, { timeout: 300000 }, async () => {
    const staged = await walkAt(size, '?path=create&session=cf-orage', 'walkInstrument');
    assert.deepEqual(staged.problems, [], report(staged));
    // Nothing staged: no ribbon moves the lens down, and the masthead floats over the aperture.
    const bare = await walkAt(size, '?path=create', 'walkObserve');
    assert.ok(bare.seen.length >= 1 + 12, `nothing staged: ${bare.seen.join(' · ')}`);
    assert.deepEqual(bare.problems, [], `nothing staged: ${report(bare)}`);
    assert.deepEqual(bare.errors, []);
    for (const pathway of ['create', 'guide', 'play']) {
      const r = await walkAt(size, `?path=${pathway}&session=cf-orage`, 'walkObserve');
      assert.deepEqual(r.problems, [], `${pathway}: ${r.seen.join(' · ')}\n${report(r)}`);
      assert.deepEqual(r.errors, []);
    }
  });
}

// The walk's own checks: the page at a size with a style sheet that brings back an old fault,
// and the problems the walk names there (over OBSERVE, or of the page as it stands).
async function faultsWith([width, height], query, css, { observe }) {
  const { page, context } = await browser.open(null, { viewport: { width, height } });
  await page.goto(`${browser.origin}/web/index.html${query}`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const found = await page.evaluate(async ({ css, observe }) => {
    const m = await import('/host/tests/selftest/layout-walk.js');
    const style = document.createElement('style');
    style.textContent = css;
    document.head.append(style);
    await document.fonts.ready;
    if (!observe) return m.layoutProblems(document);
    const problems = [];
    await m.walkObserve(document, async () => { problems.push(...m.layoutProblems(document, { canvasTexts: window.ULMA.lensTextBoxes() })); });
    return problems;
  }, { css, observe });
  await context.close();
  return (re) => assert.ok(found.some((p) => re.test(p)), `${re}\n${found.join('\n')}`);
}

// With OBSERVE laid out as it once was (the caption and the truth footer at their foot under the
// bar, the masthead without its height), the walk names the covered caption and chips and the
// collapsed masthead.
test('the walk sees a caption and chips under the OBSERVE bar and a collapsed masthead', { timeout: 300000 }, async () => {
  const has = await faultsWith([1100, 660], '?path=create&session=cf-orage', `body.chamber .lens-caption { bottom: 24px !important; }
    body.chamber .truth-footer { bottom: 40px !important; } body.chamber .masthead { height: auto !important; }
    body.chamber .masthead-right { margin-left: 0 !important; justify-self: start !important; }`, { observe: true });
  has(/^covered: "observing the body’s resonant topology.*span#lens-caption-measure.* under (div#chamber-bar|span#chamber-)/);
  has(/^covered: "(MEASURED|COMPOSED|MODELED)" span\.truth-chip.* under (div#chamber-bar|span#chamber-)/);
  has(/^geometry: the masthead .* is not the 48 px strip/);
  has(/^geometry: the masthead's right group/);
});

// In OBSERVE with nothing staged and the lens reaching up under the floating masthead as it once
// did: SPATIAL's room label and HANDMADE's texts under PATHWAYS and the wordmark.
test('the walk sees a lens text under the masthead in OBSERVE with nothing staged', { timeout: 300000 }, async () => {
  const has = await faultsWith([1280, 720], '?path=create',
    'body.chamber .aperture { top: 0 !important; height: calc(100% - var(--chamber-clear)) !important; }', { observe: true });
  has(/^covered: lens text "SYNTH ROOM · WET 0\.32" .* under button#choose-pathway/);
  has(/^covered: lens text "SENSOR · OFF" .* under button#wordmark/);
});

// On the bench: a name cut by an ellipsis, and type off the scale.
test('the walk sees a bench name cut by an ellipsis and type off the scale', { timeout: 300000 }, async () => {
  const has = await faultsWith([1100, 660], '?path=create', `.bench-page-note { font-size: 13px !important; }
    .bench-page:first-child { max-width: 24px; overflow: hidden; text-overflow: ellipsis !important; white-space: nowrap; }`, { observe: false });
  has(/^cut: "PLAY" button\.bench-btn\.bench-page.* is cut by an ellipsis/);
  has(/^type: ".+" \S*bench-page-note at 13 px, off the scale/);
});
