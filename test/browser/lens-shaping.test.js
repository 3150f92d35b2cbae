// The shaping lenses on the instrument page, driven by pointer events on the aperture: the
// engine value after a drag is the value the lens shows, a change made elsewhere shows on the
// lens at once, a drag released outside the aperture ends there; SPATIAL's drag moves a
// voice's pan in the rendered sound. Also: the digit keys and the Player reach the lenses.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openInstrument() {
  const { page, context, errors } = await browser.open(null);
  await context.addInitScript(() => {
    localStorage.setItem('ulma.pathway.v1', 'create');
    // In-page helpers: pointer events at aperture points, and the texts a lens shows now.
    window.__lensTest = {
      pointer(type, x, y, target = null) {
        const canvas = document.getElementById('aperture');
        const box = canvas.getBoundingClientRect();
        (target || canvas).dispatchEvent(new PointerEvent(`pointer${type}`, {
          clientX: box.left + x, clientY: box.top + y, bubbles: true, pointerId: 7, buttons: type === 'up' ? 0 : 1,
        }));
      },
      size() {
        const box = document.getElementById('aperture').getBoundingClientRect();
        return { w: Math.round(box.width), h: Math.round(box.height) };
      },
      shown(index) {
        const { w, h } = this.size();
        const c = document.createElement('canvas');
        c.width = w;
        c.height = h;
        const ctx = c.getContext('2d');
        const texts = [];
        const fillText = ctx.fillText.bind(ctx);
        ctx.fillText = (t, x, y) => { texts.push(t); fillText(t, x, y); };
        const { audio, breath } = window.ULMA;
        window.ULMA.lenses[index].render(ctx, w, h, { t: 1, dt: 0.016, amp: audio.amp, breath, voices: audio.visualVoices(), engaged: audio.engaged, pokes: [] });
        return texts;
      },
    };
  });
  await page.goto(`${browser.origin}/web/index.html`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  return { page, errors };
}

test('the digit keys open NEURAL, BREATH, SPECIMEN, CONSOLE and CYCLE; 6 opens nothing', async () => {
  const { page, errors } = await openInstrument();
  const cases = [['5', 'L·05', 'NEURAL', true], ['7', 'L·07', 'BREATH', true], ['8', 'L·08', 'SPECIMEN', true], ['9', 'L·09', 'CONSOLE', false], ['0', 'L·10', 'CYCLE', false]];
  for (const [key, id, name, observed] of cases) {
    await page.keyboard.press(key);
    assert.equal(await page.locator('#lens-caption-id').textContent(), id);
    assert.equal(await page.locator('#lens-caption-name').textContent(), name);
    assert.equal(await page.locator('.lens-item.active .li-name').textContent(), name);
    assert.equal(await page.locator('#lens-caption-observed').isHidden(), !observed, `${name} observed mark`);
  }
  await page.keyboard.press('6');
  assert.equal(await page.locator('#lens-caption-id').textContent(), 'L·10');
  const rail = await page.locator('#lens-list .li-name').allTextContents();
  assert.deepEqual(rail, ['FIELD', 'TOPOLOGY', 'ORBITAL', 'CYMATICS', 'NEURAL', 'BREATH', 'SPECIMEN', 'CONSOLE', 'CYCLE', 'CHAIN', 'SPATIAL', 'HANDMADE']);
  await page.locator('#lens-list .lens-item', { hasText: 'SPATIAL' }).click();
  assert.equal(await page.locator('#lens-caption-id').textContent(), 'L·12');
  // SPATIAL's labels are drawn over the composite and still counted among the lens's texts.
  await page.waitForFunction(() => window.ULMA.lensTextBoxes().some((b) => b.text.startsWith('136.10 · ')));
  assert.deepEqual(errors, []);
});

test('CONSOLE: the fields, the mixer and the sculptor set the engine, and show what it holds', async () => {
  const { page, errors } = await openInstrument();
  await page.keyboard.press('9');
  const r = await page.evaluate(async () => {
    const { consoleLayout } = await import('/web/src/lenses/console.js');
    const T = window.__lensTest;
    const { audio } = window.ULMA;
    const { w, h } = T.size();
    const z = consoleLayout(w, h);
    const out = {};
    const a = z.aperture;
    T.pointer('down', a.x, a.y + a.h / 2);
    out.left = audio.cutoff;
    T.pointer('move', a.x + a.w, a.y + 0.25 * a.h);
    T.pointer('up', a.x + a.w, a.y + 0.25 * a.h);
    out.aperture = { cutoff: audio.cutoff, drive: audio.drive };
    const s = z.space;
    T.pointer('down', s.x + 0.3 * s.w, s.y + 0.5 * s.h);
    T.pointer('up', s.x + 0.3 * s.w, s.y + 0.5 * s.h);
    out.space = { chamber: audio.chamber, echo: audio.echo };
    const m = z.mixer;
    const A = audio.voices[0];
    const ax = m.x + (A.pan + 1) / 2 * m.w;
    const ay = m.y + (1 - A.level) * (m.h - 10) + 5;
    T.pointer('down', ax, ay);
    T.pointer('move', m.x + 0.75 * m.w, m.y + 5);
    T.pointer('up', m.x + 0.75 * m.w, m.y + 5);
    out.voiceA = { pan: audio.voices[0].pan, level: audio.voices[0].level };
    const sc = z.sculptor;
    const bw = sc.w / 16;
    T.pointer('down', sc.x + 2.5 * bw, sc.y + 0.5 * sc.h);
    T.pointer('move', sc.x + 6.5 * bw, sc.y + 0.9 * sc.h);
    T.pointer('up', sc.x + 6.5 * bw, sc.y + 0.9 * sc.h);
    out.sculpt = audio.sculpt.slice(2, 7);
    out.shown = T.shown(8);
    // A change made elsewhere shows at once, rounded.
    audio.setCutoff(640.4);
    out.after = T.shown(8);
    return out;
  });
  assert.equal(r.left, 200);
  assert.equal(r.aperture.cutoff, 8000);
  assert.ok(Math.abs(r.aperture.drive - 2.125) < 1e-9);
  assert.ok(r.shown.includes(`8.0k Hz · ${r.aperture.drive.toFixed(2)}`), r.shown.join(' | '));
  assert.ok(Math.abs(r.space.chamber - 0.3) < 1e-9 && Math.abs(r.space.echo - 0.3) < 1e-9);
  assert.ok(r.shown.includes('CH 0.30 · EC 0.30'));
  assert.deepEqual(r.voiceA, { pan: 0.5, level: 1 });
  assert.ok(r.shown.some((t) => t.startsWith('A R0.50 1.00   ·   B ')), 'the mixer readout');
  const want = [0.5, 0.6, 0.7, 0.8, 0.9].map((v) => 1 - v);
  r.sculpt.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 1e-6, `partial ${i + 3}: ${v}`));
  assert.ok(r.after.includes('640 Hz · 2.13'), r.after.join(' | '));
  assert.deepEqual(errors, []);
});

test('CHAIN: FILTER at mid-track reads 1.3k Hz; a drag released outside the aperture ends', async () => {
  const { page, errors } = await openInstrument();
  await page.evaluate(() => window.ULMA.setLens(10));
  const r = await page.evaluate(async () => {
    const { chainLayout } = await import('/web/src/lenses/chainlens.js');
    const T = window.__lensTest;
    const { audio } = window.ULMA;
    const { w, h } = T.size();
    const L = chainLayout(w, h);
    const out = {};
    T.pointer('down', L.xs[0], L.top + L.track / 2);
    out.mid = audio.cutoff;
    out.midShown = T.shown(10);
    T.pointer('move', L.xs[0], L.top);
    out.top = audio.cutoff;
    // Released over the page outside the aperture: later moves over the aperture shape nothing.
    T.pointer('up', -200, -40, document.body);
    T.pointer('move', L.xs[0], L.bottom);
    out.afterRelease = audio.cutoff;
    T.pointer('down', L.xs[1] + 10, L.top);
    T.pointer('move', L.xs[1] + 10, L.top + 0.25 * L.track);
    T.pointer('up', L.xs[1] + 10, L.top + 0.25 * L.track);
    out.resonance = audio.resonance;
    T.pointer('down', (L.xs[2] + L.xs[3]) / 2, L.top);
    T.pointer('up', (L.xs[2] + L.xs[3]) / 2, L.top);
    out.between = { drive: audio.drive, chamber: audio.chamber };
    out.shown = T.shown(10);
    return out;
  });
  assert.equal(r.mid, 1265);
  assert.ok(r.midShown.includes('1.3k Hz'), r.midShown.join(' | '));
  assert.equal(r.top, 8000);
  assert.equal(r.afterRelease, 8000, 'no stuck fader');
  assert.ok(Math.abs(r.resonance - (0.5 + 9.5 * 0.75)) < 1e-9);
  assert.ok(r.shown.includes(`${r.resonance.toFixed(1)} Q`));
  assert.deepEqual(r.between, { drive: 1.15, chamber: 0.32 }, 'a press between columns grabs nothing');
  assert.ok(r.shown.includes('8.0k Hz') && r.shown.includes('1.15 ×') && r.shown.includes('0.32 wet'));
  assert.deepEqual(errors, []);
});

test('CYCLE: painting sets the sequencer grid; RUN, a lane label and CLEAR act on it', async () => {
  const { page, errors } = await openInstrument();
  await page.keyboard.press('0');
  const r = await page.evaluate(async () => {
    const { cycleLayout } = await import('/web/src/lenses/cyclelens.js');
    const T = window.__lensTest;
    const { cycle } = window.ULMA;
    const { w, h } = T.size();
    const L = cycleLayout(w, h);
    const at = (r, c, f) => [L.grid.x + (c + 0.5) * L.cw, L.grid.y + (r + f) * L.rh];
    const row = (r) => Array.from({ length: 16 }, (_, c) => Math.round(cycle.cell(r, c) * 100) / 100);
    const out = {};
    T.pointer('down', ...at(1, 2, 0.05));
    for (let c = 3; c <= 5; c++) T.pointer('move', ...at(1, c, 0.9));
    T.pointer('move', L.grid.x + L.grid.w + 30, L.grid.y - 30);
    T.pointer('move', ...at(1, 7, 0.5));
    T.pointer('up', ...at(1, 7, 0.5));
    out.painted = row(1);
    T.pointer('down', ...at(4, 9, 0.7));
    T.pointer('up', ...at(4, 9, 0.7));
    out.low = Math.round(cycle.cell(4, 9) * 100) / 100;
    T.pointer('down', ...at(1, 3, 0.5));
    T.pointer('move', ...at(1, 4, 0.5));
    T.pointer('up', ...at(1, 4, 0.5));
    out.erased = row(1);
    T.pointer('down', L.run.x + 10, L.run.y + 10);
    T.pointer('up', L.run.x + 10, L.run.y + 10);
    out.on = cycle.on;
    out.shown = T.shown(9);
    T.pointer('down', L.m + 4, L.grid.y + 1.5 * L.rh);
    T.pointer('up', L.m + 4, L.grid.y + 1.5 * L.rh);
    out.laneCleared = row(1);
    out.drive = Math.round(cycle.cell(4, 9) * 100) / 100;
    T.pointer('down', L.clear.x + 10, L.clear.y + 10);
    T.pointer('up', L.clear.x + 10, L.clear.y + 10);
    out.cleared = cycle.cell(4, 9);
    return out;
  });
  const z = Array(16).fill(0);
  assert.deepEqual(r.painted, Object.assign(z.slice(), { 2: 1, 3: 1, 4: 1, 5: 1, 7: 1 }), 'the stroke keeps its value across cells and after leaving the grid');
  assert.equal(r.low, 0.34);
  assert.deepEqual(r.erased, Object.assign(z.slice(), { 2: 1, 5: 1, 7: 1 }), 'a press on a painted cell erases');
  assert.equal(r.on, true);
  assert.ok(r.shown.includes('RUNNING') && r.shown.some((t) => t.startsWith('16 STEPS · 1/8 @ ')), r.shown.join(' | '));
  assert.deepEqual(r.laneCleared, z);
  assert.equal(r.drive, 0.34, 'a lane label clears only its lane');
  assert.equal(r.cleared, 0);
  assert.deepEqual(errors, []);
});

test('SPATIAL: dragging a voice moves its pan, and the rendered sound follows to that side', async () => {
  const { page, errors } = await browser.open('/test/pages/listen.html');
  const run = (side) => page.evaluate(async (side) => {
    const { renderEngine, rms } = await import('/test/support/offline-render.js');
    const { AudioEngine } = await import('/web/src/audio/audio.js');
    const { createSpatialLens } = await import('/web/src/lenses/spatial.js');
    const { panText } = await import('/web/src/lenses/readouts.js');
    const lens = createSpatialLens();
    const c = document.createElement('canvas');
    c.width = 900;
    c.height = 600;
    const ctx = c.getContext('2d');
    const texts = [];
    const fillText = ctx.fillText.bind(ctx);
    ctx.fillText = (t, x, y) => { texts.push(t); fillText(t, x, y); };
    let engine = null;
    const out = {};
    const frame = (t) => lens.render(ctx, 900, 600, { t, dt: 1 / 60, amp: 0.4, breath: { value: 0 }, voices: engine.visualVoices(), engaged: true, pokes: [] });
    const buf = await renderEngine(AudioEngine, { seconds: 2 }, (e) => {
      engine = e;
      e.setVoice(1, { on: false });
      e.setChamber(0);
      e.setEcho(0);
      e.engage();
      lens.bind(e);
      for (let f = 0; f < 5; f++) frame(f / 60);
      const spot = lens.spots.find((s) => s.kind === 'bank' && s.index === 0);
      lens.onPointer('down', spot.x, spot.y, 900, 600);
      lens.onPointer('move', spot.x + side * 0.8 * spot.d, spot.y, 900, 600);
      lens.onPointer('up', spot.x + side * 0.8 * spot.d, spot.y, 900, 600);
      texts.length = 0;
      frame(1);
      // Nothing is written into the dissolving layer: the labels go on the composite.
      out.layerTexts = texts.splice(0);
      lens.drawLabels(ctx);
    });
    const from = Math.floor(buf.length / 2);
    const pan = engine.voices[0].pan;
    return {
      pan, left: rms(buf.getChannelData(0), from), right: rms(buf.getChannelData(1), from),
      label: texts.find((t) => t.startsWith('136.10 · ')), want: `136.10 · ${panText(pan, 0.05, { leadingZero: false })}`,
      ...out,
    };
  }, side);
  for (const side of [1, -1]) {
    const r = await run(side);
    assert.ok(Math.abs(r.pan - side * Math.round((Math.asin(0.8) / (Math.PI / 3)) * 100) / 100) < 1e-9, `pan ${r.pan}`);
    assert.equal(r.label, r.want);
    assert.deepEqual(r.layerTexts, []);
    const louder = side > 0 ? r.right / r.left : r.left / r.right;
    assert.ok(louder > 1.5, `side ${side}: left ${r.left} right ${r.right}`);
  }
  assert.deepEqual(errors, []);
});

test('the Player offers NEURAL among its lenses, and its button shows NEURAL', async () => {
  const { page, errors } = await browser.open('/web/index.html?profile=player');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.locator('.pl-lens').first().waitFor();
  assert.deepEqual(await page.locator('.pl-lens').allTextContents(), ['FIELD', 'NEURAL', 'CYMATICS']);
  await page.locator('.pl-lens', { hasText: 'NEURAL' }).click();
  assert.equal(await page.locator('.pl-lens-label').textContent(), 'APERTURE · NEURAL');
  assert.equal(await page.evaluate(() => window.ULMA.lenses[4].name), 'NEURAL');
  // NEURAL draws into the aperture: its network grows there.
  await page.waitForFunction(() => window.ULMA.lenses[4].arbor.length > 0 && window.ULMA.frame > 10);
  assert.deepEqual(errors, []);
});
