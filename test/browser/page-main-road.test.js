// The instrument page as an operator first meets it, in Chromium.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, pausePageClock } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const text = (page, sel) => page.locator(sel).textContent();

test('first use: threshold, CREATE, ENGAGE, lenses by key, Space toggles once per press', async () => {
  const { page, errors } = await browser.open('/web/index.html');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const threshold = page.locator('#pathway-threshold');
  await threshold.waitFor({ state: 'visible' });
  assert.equal(await text(page, '#pathway-threshold-title'), 'What would you like to do?');
  const titles = await page.locator('.pathway-choice-title').allTextContents();
  assert.deepEqual(titles, ['PLAY A FIELD', 'GUIDE A SESSION', 'CREATE A FIELD']);
  assert.equal(await page.locator('#boot-plate').count(), 0, 'the boot plate is gone');
  assert.equal(await text(page, '#ro-carrier'), '136.10 Hz');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');

  await page.click('.pathway-choice[data-path="create"]');
  await threshold.waitFor({ state: 'hidden' });
  assert.equal(await page.evaluate(() => localStorage.getItem('ulma.pathway.v1')), 'create');
  assert.equal(await text(page, '#current-pathway'), 'CREATE A FIELD');
  await page.waitForFunction(() => document.getElementById('ro-ratio').textContent === '3:2');

  await page.click('#engage');
  assert.equal(await text(page, '#engage-label'), 'PLAYING');
  assert.equal(await page.getAttribute('#engage', 'data-state'), 'engaged');
  // Sound arrives when the engine has started, however long that takes on a loaded machine.
  await page.waitForFunction(() => {
    const w = window.ULMA.audio.getWaveform();
    return w && Math.sqrt(w.reduce((a, v) => a + v * v, 0) / w.length) > 0.001;
  }, null, { timeout: 60000 });

  await page.keyboard.press('4');
  assert.equal(await text(page, '#lens-caption-id'), 'L·04');
  assert.equal(await text(page, '#lens-caption-name'), 'CYMATICS');
  assert.match(await text(page, '#lens-caption-measure'), /^observing the geometry of the standing field · PHYSICS$/);
  assert.equal(await page.locator('.lens-item.active .li-name').textContent(), 'CYMATICS');
  assert.deepEqual(await page.locator('.lens-item[aria-current="true"] .li-name').allTextContents(), ['CYMATICS'], 'the rail tells which lens is current');
  await page.keyboard.press('6');
  assert.equal(await text(page, '#lens-caption-id'), 'L·04', '6 changes nothing');

  // The ENGAGE button still has the focus: Space must not click it as well.
  await page.keyboard.press(' ');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
  await page.keyboard.press(' ');
  assert.equal(await text(page, '#engage-label'), 'PLAYING');
  // Held Space: the repeats do nothing.
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.up(' ');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
  assert.deepEqual(errors.map(String), []);
});

test('the POLARITY panel shows only with ORBITAL, and the truth footer follows the lens', async () => {
  const { page } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  assert.equal(await page.locator('#polarity-panel').isVisible(), false);
  assert.deepEqual(await page.locator('.truth-footer .truth-chip').allTextContents(), ['COMPOSED', 'TRADITION', 'MEASURED']);
  await page.keyboard.press('3');
  assert.equal(await page.locator('#polarity-panel').isVisible(), true);
  assert.deepEqual(await page.locator('.truth-footer .truth-chip').allTextContents(), ['MODELED']);
  await page.check('#polarity-enabled');
  await page.locator('#polarity-coupling').fill('0.5');
  const pans = await page.evaluate(() => window.ULMA.audio.voices.map((v) => v.pan));
  assert.ok(Math.abs(pans[0] + pans[1]) < 1e-9 && Math.abs(pans[0]) > 0.1, `pans ${pans}`);
  await page.keyboard.press('2');
  assert.equal(await text(page, '#lens-caption-id'), 'L·03', 'a key on the focused range is no shortcut');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('2');
  assert.equal(await page.locator('#polarity-panel').isVisible(), false);
  // Arrow keys step the carrier through the store.
  const f0 = await page.evaluate(() => window.ULMA.audio.voices[0].freq);
  await page.keyboard.press('ArrowUp');
  assert.equal(await text(page, '#ro-carrier'), `${(Math.round((f0 + 0.5) * 100) / 100).toFixed(2)} Hz`);
  // Typing in a field reaches no shortcut.
  await page.evaluate(() => {
    const i = document.createElement('input');
    i.id = 'probe';
    document.body.appendChild(i);
  });
  await page.locator('#probe').type('4 ');
  assert.equal(await text(page, '#lens-caption-id'), 'L·02');
  assert.equal(await text(page, '#engage-label'), 'STANDBY');
});

test('a bad stored recipe is reported, discarded and never stops the frame loop', async () => {
  const { page, context, errors } = await browser.open(null);
  await context.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('ulma.pathway.v1', 'create');
      localStorage.setItem('rararevi.session', JSON.stringify({ v: 2, voices: [{ on: true }, 'broken'] }));
    }
  });
  await page.goto(`${browser.origin}/web/index.html`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.locator('#desktop-status[data-kind="error"]').waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => localStorage.getItem('rararevi.session')), null);
  // Frames keep coming: the next one is awaited, never counted in a span of time.
  const nextFrame = (f) => page.waitForFunction((n) => window.ULMA.frame > n, f, { timeout: 60000 });
  await nextFrame(await page.evaluate(() => window.ULMA.frame));
  // A lens that throws does not end the loop either.
  await page.evaluate(() => { window.ULMA.lenses[0].render = () => { throw new Error('lens fault'); }; });
  await nextFrame(await page.evaluate(() => window.ULMA.frame));
  await page.reload();
  await page.waitForFunction(() => window.__rarareviBooted === true);
  assert.equal(await page.locator('#desktop-status').isVisible(), false, 'the bad recipe does not recur');
  assert.deepEqual(errors.map(String), []);
});

test('a round trip through the page gives identical recipe text; rails remember their width', async () => {
  const { page } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const same = await page.evaluate(() => {
    const a = JSON.stringify(window.ULMA.captureRecipe());
    window.ULMA.applyRecipe(JSON.parse(a));
    return a === JSON.stringify(window.ULMA.captureRecipe());
  });
  assert.equal(same, true);
  const grip = await page.locator('#lens-grip').boundingBox();
  await page.mouse.move(grip.x + 3, grip.y + 200);
  await page.mouse.down();
  await page.mouse.move(260, grip.y + 200, { steps: 4 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => localStorage.getItem('rararevi.lensRailWidth')), '260');
  await page.reload();
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const width = await page.evaluate(() => Math.round(document.getElementById('lens-rail').getBoundingClientRect().width));
  assert.equal(width, 260);
});

test('a press on an observe-only lens leaves a poke that ages and goes after 2.5 s', async () => {
  // The page clock drives the frames: the poke's age is page time, whatever the machine's load.
  const { page, context } = await browser.open(null);
  await pausePageClock(page);
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(() => {
    const lens = window.ULMA.lenses[0];
    const render = lens.render.bind(lens);
    window.__seen = [];
    lens.render = (ctx, w, h, state) => {
      window.__seen.push(state.pokes.map((p) => ({ ...p })));
      render(ctx, w, h, state);
    };
  });
  const seen = () => page.evaluate(() => window.__seen.filter((p) => p.length).map((p) => p[0]));
  const box = await page.locator('#aperture').boundingBox();
  await page.mouse.click(box.x + 200, box.y + 150);
  await page.clock.runFor(200);
  const early = await seen();
  assert.ok(early.length > 3, `later frames see the poke (${early.length})`);
  assert.ok(Math.abs(early[0].x - 200) < 1 && Math.abs(early[0].y - 150) < 1, JSON.stringify(early[0]));
  assert.ok(early.at(-1).age > early[0].age, 'the poke ages');
  await page.clock.runFor(2200);
  assert.ok((await seen()).at(-1).age > 2.3, 'still there at 2.4 s');
  assert.equal(await page.evaluate(() => window.__seen.at(-1).length), 1);
  await page.clock.runFor(300);
  assert.equal(await page.evaluate(() => window.__seen.at(-1).length), 0, 'gone by 2.7 s');
  const ages = (await seen()).map((p) => p.age);
  assert.ok(Math.max(...ages) <= 2.5 + 1e-9, `oldest ${Math.max(...ages)}`);
  await context.close();
});

test('an arrow a focused depth row takes moves only that row: not the carrier, not the play octave', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#instrument-depth');
  await page.locator('.depth-row[data-key="amplitude"]').waitFor({ state: 'visible' });
  const read = () => page.evaluate(() => ({
    carrier: window.ULMA.audio.voices[0].freq, level: window.ULMA.audio.voices[0].level, cutoff: window.ULMA.audio.cutoff,
    status: document.getElementById('desktop-status').hidden ? '' : document.getElementById('desktop-status').textContent,
  }));
  const before = await read();
  const cases = [
    ['amplitude', 'ArrowUp', (a) => assert.ok(Math.abs(a.level - (before.level + 0.01)) < 1e-9, `level ${a.level}`)],
    ['amplitude', 'Shift+ArrowUp', (a) => assert.ok(a.level > before.level + 0.01, `level ${a.level}`)],
    ['cutoff', 'ArrowDown', (a) => assert.ok(a.cutoff < before.cutoff, `cutoff ${a.cutoff}`)],
  ];
  for (const [key, press, moved] of cases) {
    await page.focus(`.depth-row[data-key="${key}"]`);
    await page.keyboard.press(press);
    const after = await read();
    moved(after);
    assert.equal(after.carrier, before.carrier, `${press} on ${key} leaves the carrier`);
    assert.doesNotMatch(after.status, /PLAY OCTAVE/, `${press} on ${key} leaves the play octave`);
  }
  // Off the rows the arrows are the page's again.
  await page.locator('#aperture').click({ position: { x: 40, y: 40 } });
  await page.keyboard.press('ArrowUp');
  assert.equal((await read()).carrier, Math.round((before.carrier + 0.5) * 100) / 100);
  assert.deepEqual(errors.map(String), []);
});

test('a machine that can afford it draws the lens on every display frame, and the readouts every sixth', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#engage');
  // Past the first decision of the pace, which rests on thirty drawn frames.
  await page.waitForFunction(() => window.ULMA.pace.workMs !== null && window.ULMA.ticks > 60);
  // A busy machine may lower the pace for a while: what is counted is every display frame the
  // pace held at one, until 240 of them have passed.
  const held = await page.evaluate(() => new Promise((resolve) => {
    const read = () => ({ ticks: window.ULMA.ticks, drawn: window.ULMA.frame, every: window.ULMA.pace.every });
    let last = read();
    const out = { frames: 0, drawn: 0 };
    const look = () => {
      const now = read();
      if (last.every === 1 && now.every === 1) {
        out.frames += now.ticks - last.ticks;
        out.drawn += now.drawn - last.drawn;
      }
      last = now;
      if (out.frames >= 240) resolve({ ...out, pace: window.ULMA.pace });
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }));
  assert.equal(held.drawn, held.frames, `every display frame at pace one drew the lens (work ${held.pace.workMs} ms of a ${held.pace.budgetMs} ms budget)`);
  // The readouts still refresh on their own sixth frame. A readout writes only a changed text,
  // so the test puts a mark in one on every frame: each refresh writes its value back over it.
  const refreshes = await page.evaluate(() => new Promise((resolve) => {
    const MARK = '·';
    const span = document.getElementById('ro-phase');
    const start = window.ULMA.ticks;
    let seen = 0;
    // A refresh changes the text node's data in place (or, were it not one node, replaces it).
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'characterData' && r.target.data !== MARK) seen++;
        for (const n of r.addedNodes) if (n.nodeType === 3 && n.data !== MARK) seen++;
      }
    }).observe(span, { childList: true, characterData: true, subtree: true });
    const wait = () => {
      if (window.ULMA.ticks >= start + 120) resolve({ seen, ticks: window.ULMA.ticks - start });
      else {
        if (span.textContent !== MARK) span.textContent = MARK;
        requestAnimationFrame(wait);
      }
    };
    requestAnimationFrame(wait);
  }));
  assert.ok(refreshes.seen <= Math.ceil(refreshes.ticks / 6) + 1, `${refreshes.seen} refreshes in ${refreshes.ticks} frames`);
  assert.ok(refreshes.seen >= Math.floor(refreshes.ticks / 6) - 1, `${refreshes.seen} refreshes in ${refreshes.ticks} frames`);
  assert.deepEqual(errors.map(String), []);
});

test('at standby the masthead readouts and the depth rows leave a text that has not changed as it is', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#instrument-depth');
  await page.waitForFunction(() => document.querySelectorAll('.depth-row .depth-value').length > 0);
  // Thirty refreshes of the readouts (one every sixth frame), every new text node counted.
  const added = await page.evaluate(() => new Promise((resolve) => {
    const start = window.ULMA.ticks;
    const seen = {};
    const mo = new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 3) {
        const key = r.target.id || r.target.className;
        seen[key] = (seen[key] || 0) + 1;
      }
    });
    mo.observe(document.body, { childList: true, subtree: true });
    const wait = () => {
      if (window.ULMA.ticks < start + 180) { requestAnimationFrame(wait); return; }
      mo.disconnect();
      resolve(seen);
    };
    requestAnimationFrame(wait);
  }));
  // The breath clock moves at standby too: its two readouts change, and only they.
  for (const key of ['ro-amp', 'ro-ratio', 'ro-coherence', 'ro-session', 'depth-value', 'depth-sel-label', 'depth-sel-value', 'depth-chip']) {
    assert.equal(added[key] || 0, 0, `${key} rewritten ${added[key]} times: ${JSON.stringify(added)}`);
  }
  assert.deepEqual(errors.map(String), []);
});

test('at the window\'s minimum the lens grip tells the width it shows, and ArrowLeft at 128 px stores nothing', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=create', { viewport: { width: 1100, height: 660 } });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const read = () => page.evaluate(() => ({
    drawn: Math.round(document.getElementById('lens-rail').getBoundingClientRect().width),
    now: document.getElementById('lens-grip').getAttribute('aria-valuenow'),
    stored: localStorage.getItem('rararevi.lensRailWidth'),
  }));
  assert.deepEqual(await read(), { drawn: 128, now: '128', stored: null });
  await page.focus('#lens-grip');
  // At the narrowest, ArrowLeft changes nothing and so stores nothing: no width is pinned, and
  // a wider window gives the rail back its default.
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await read(), { drawn: 128, now: '128', stored: null });
  assert.equal(await page.evaluate(() => document.getElementById('lens-rail').style.flexBasis), '');
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.waitForFunction(() => document.getElementById('lens-grip').getAttribute('aria-valuenow') === '168');
  assert.deepEqual(await read(), { drawn: 168, now: '168', stored: null });
  await page.setViewportSize({ width: 1100, height: 660 });
  await page.waitForFunction(() => document.getElementById('lens-grip').getAttribute('aria-valuenow') === '128');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await read(), { drawn: 144, now: '144', stored: '144' });
  // A wider window keeps the width asked for; the grip follows a rule of the style sheet too.
  await page.evaluate(() => localStorage.removeItem('rararevi.lensRailWidth'));
  await page.locator('#lens-grip').dblclick();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.waitForFunction(() => document.getElementById('lens-grip').getAttribute('aria-valuenow') === '168');
  assert.equal((await read()).drawn, 168);
  assert.deepEqual(errors.map(String), []);
});

test('Escape with the welcome threshold open closes it and does nothing else', async () => {
  const { page, errors } = await browser.open('/web/index.html?session=cf-orage&path=create');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.waitForFunction(() => window.ULMA.catalogue.modes.pendingSession !== null);
  await page.click('#engage');
  // A shaped field: on the page, Escape would ask to release it.
  await page.click('.bench-page[data-page="voices"]');
  await page.locator('#controls [data-section="oscillators"] .bench-osc').first().locator('button', { hasText: '+' }).click();
  await page.waitForFunction(() => window.ULMA.catalogue.modes.catalogueAdapted === true);
  await page.click('#wordmark');
  const threshold = page.locator('#pathway-threshold');
  await threshold.waitFor({ state: 'visible' });
  await page.keyboard.press('Escape');
  await threshold.waitFor({ state: 'hidden' });
  assert.equal(await page.locator('#release-ask').isVisible(), false, 'no release ask behind the threshold');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'wordmark', 'the focus goes back to the wordmark');
  assert.equal(await text(page, '#engage-label'), 'PLAYING');
  // With the threshold closed, Escape is the page's again.
  await page.keyboard.press('Escape');
  await page.locator('#release-ask').waitFor({ state: 'visible' });
  assert.deepEqual(errors.map(String), []);
});
