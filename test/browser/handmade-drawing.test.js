// The HANDMADE drawing on the real page, read back as the texts the lens draws with their
// measured boxes: after a phrase replay and after a bench change the iris and the readout say
// what the engine holds, the NODES labels follow the voices coarse play sounds, the readout
// stands clear of the station strip, and the codex plate stays inside the aperture, clear of the
// page's caption, at the window's smallest and largest sizes. The page has no camera: the lens
// is driven by taps, keys and hand frames handed to its grammar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let b;
before(async () => { b = await launchBrowser({ fakeDevices: false }); });
after(async () => { await b.close(); });

async function openLens(width, height) {
  const { page, context, errors } = await b.open(null, { viewport: { width, height } });
  await page.goto(`${b.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(async () => {
    window.ULMA.setLens(12);
    window.hm = {
      grammar: (await import('/web/src/hands/hand-protocol.js')).handProtocol,
      codex: await import('/web/src/lenses/handmade/handmade-codex.js'),
      places: await import('/web/src/lenses/handmade/handmade-layout.js'),
      nav: await import('/web/src/hands/hand-navigation.js'),
      fixture: await import('/test/support/hand-fixture.js'),
    };
    window.ULMA.lensTextBoxes();
  });
  const box = await page.locator('#aperture').boundingBox();
  const tap = (x, y) => page.mouse.click(box.x + x, box.y + y);
  // A key for the page itself: no control (a bench slider just moved) keeps the focus.
  const key = async (k) => {
    await page.evaluate(() => { if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur(); });
    await page.keyboard.press(k);
  };
  // The texts of the first frame that draws every one of `exact` and, when given, a text matching
  // `pattern` (texts: [{text, left, top, right, bottom}] in page pixels).
  const frameWhere = async (exact, pattern = null) => {
    const handle = await page.waitForFunction(([all, source]) => {
      const texts = window.ULMA.lensTextBoxes();
      const re = source === null ? null : new RegExp(source);
      const ok = all.every((s) => texts.some((t) => t.text === s)) && (!re || texts.some((t) => re.test(t.text)));
      return ok ? texts : false;
    }, [exact, pattern === null ? null : pattern.source], { polling: 'raf' });
    return handle.jsonValue();
  };
  return { page, context, errors, box, tap, key, frameWhere, w: Math.round(box.width), h: Math.round(box.height) };
}

// Boxes meet when they overlap by more than a hair.
const meets = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

test('after a phrase replay and after a bench change the iris and the readout draw what the engine holds; NODES labels follow the voices', { timeout: 240000 }, async () => {
  const { page, errors, tap, key, frameWhere, w } = await openLens(1440, 900);
  await page.evaluate(() => window.ULMA.audio.engage());
  await page.waitForFunction(() => window.ULMA.audio.engaged === true);
  await key('Shift+Digit1');
  assert.equal(await page.evaluate(() => window.hm.grammar.station.id), 'aperture');
  // A phrase recorded at another filter setting; GHOST on, then REPLAY, both by tapping.
  await page.evaluate(() => {
    const params = { cutoff: 2092, resonance: 2.99, drive: 1.15, chamber: 0.3, echo: 0.12, spread: 0.5 };
    // Ten minutes long: the ghost is still retracing when the test stops it, however slow the machine.
    const points = Array.from({ length: 41 }, (_, i) => ({ t: i * 15, x: 0.3 + i * 0.01, y: 0.5, pinch: 0, intensity: 0.4, pose: 'open', station: 'aperture', held: false, note: null, event: null, params }));
    window.hm.grammar.recorder.phrases.unshift({ id: 'ph-1', station: 'aperture', duration: 600, generations: 1, points });
  });
  const rect = (name) => page.evaluate(([n, width]) => window.hm.places[n](width), [name, w]);
  const ghost = await rect('ghostButtonRect');
  await tap(ghost.x + 10, ghost.y + 10);
  await frameWhere(['▷ REPLAY PHRASE']);
  const replay = await rect('replayButtonRect');
  await tap(replay.x + 10, replay.y + 10);
  await page.waitForFunction(() => window.ULMA.audio.cutoff === 2092 && window.ULMA.audio.resonance === 2.99);
  // A hand in view while the ghost retraces (the replay suspends coarse play, so it writes nothing).
  await page.evaluate(() => {
    const { grammar, fixture } = window.hm;
    fixture.play(grammar, [{ hands: [fixture.hand('open', { palm: [0.6, 0.55] })], seconds: 0.3 }], { startMs: performance.now() });
  });
  let texts = await frameWhere(['2092 HZ', 'Q 2.99'], /IRIS 2092 HZ · Q 2\.99$/);
  assert.equal(await page.evaluate(() => window.ULMA.audio.cutoff), 2092, 'the hand wrote nothing during the replay');
  await tap(replay.x + 10, replay.y + 10);
  await page.waitForFunction(() => !window.hm.grammar.recorder.isReplaying);

  // The bench moves the filter with the hand still: CUTOFF 50 is 1265 Hz, RES 30 is Q 3.
  await page.click('.bench-page[data-page="chain"]');
  const slider = (label) => page.locator('#controls [data-section="timbre"] .bench-slider')
    .filter({ has: page.locator('.bench-slider-label', { hasText: new RegExp(`^${label}$`) }) }).first().locator('input');
  await slider('CUTOFF').fill('50');
  await slider('RES').fill('30');
  assert.deepEqual(await page.evaluate(() => [window.ULMA.audio.cutoff, window.ULMA.audio.resonance]), [1265, 3]);
  texts = await frameWhere(['1265 HZ', 'Q 3.00'], /IRIS 1265 HZ · Q 3$/);

  // NODES: a pointing hand plays one voice; the labels read the bank as it sounds.
  await key('Shift+Digit4');
  assert.equal(await page.evaluate(() => window.hm.grammar.station.id), 'nodes');
  const voices = await page.evaluate(() => {
    const { grammar, fixture } = window.hm;
    // The hand leaves the view first, so its return is not read as a swipe to the next station.
    fixture.play(grammar, [{ hands: [], seconds: 0.5 }, { hands: [fixture.hand('point', { palm: [0.5, 0.5] })], seconds: 0.6 }], { startMs: performance.now() });
    return window.ULMA.audio.voices.slice(0, 3).map((v) => (v.on ? Number(v.freq).toFixed(1) : 'OFF'));
  });
  assert.deepEqual(voices.slice(1), ['OFF', 'OFF']);
  texts = await frameWhere(voices.map((v, i) => (v === 'OFF' ? `N${i + 1} OFF` : `N${i + 1} ${v}`)));
  assert.deepEqual(texts.filter((t) => /^N\d /.test(t.text)).map((t) => t.text), [`N1 ${voices[0]}`, 'N2 OFF', 'N3 OFF']);
  assert.deepEqual(errors.map(String), []);
});

test('while a station plays, the readout, the station strip and the page\'s caption stand apart', { timeout: 240000 }, async () => {
  for (const [width, height] of [[1100, 660], [1440, 900]]) {
    const { page, context, errors, box, key, frameWhere, w, h } = await openLens(width, height);
    await key('Shift+Digit2');
    await page.evaluate(() => {
      const { grammar, fixture } = window.hm;
      fixture.play(grammar, [{ hands: [fixture.hand('open', { palm: [0.5, 0.5] })], seconds: 0.3 }], { startMs: performance.now() });
    });
    const texts = await frameWhere([], /^MOVE /);
    const readout = texts.find((t) => t.text.startsWith('MOVE '));
    const strip = (await page.evaluate(([a, b]) => window.hm.nav.handStationStripRects(a, b, window.ULMA.lenses[12].footLift), [w, h]))
      .map((r) => ({ left: box.x + r.x, top: box.y + r.y, right: box.x + r.x + r.w, bottom: box.y + r.y + r.h }));
    const labels = texts.filter((t) => / · (INDEX|MIDDLE|RING|PINKY)$/.test(t.text) && /^\d /.test(t.text));
    assert.equal(labels.length, 4, `${width} × ${height}: the strip's labels`);
    for (const r of strip) assert.ok(!meets(readout, r), `${width} × ${height}: the readout ${JSON.stringify(readout)} meets a strip box ${JSON.stringify(r)}`);
    const caption = await page.evaluate(() => [...document.querySelectorAll('#aperture-frame .truth-footer, #aperture-frame .stance, #aperture-frame [id^="lens-caption"]')]
      .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0).map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom })));
    assert.ok(caption.length >= 3);
    for (const r of [...strip, readout]) {
      assert.deepEqual(caption.filter((c) => meets(c, r)), [], `${width} × ${height}: ${JSON.stringify(r)} under the caption`);
    }
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});

test('the codex plate stays inside the aperture and clear of the page\'s caption at 600 × 480 and 1440 × 900, every row on one of its pages', { timeout: 240000 }, async () => {
  for (const [width, height] of [[600, 480], [1440, 900]]) {
    const { page, context, errors, box, tap, frameWhere, w, h } = await openLens(width, height);
    const rows = await page.evaluate(() => window.hm.codex.GRAMMAR_CODEX.flatMap((s) => s.rows.map((r) => r.name)));
    const layout = await page.evaluate(([a, c]) => window.hm.codex.codexLayout(a, c), [w, h]);
    const tab = await page.evaluate((a) => window.hm.places.codexButtonRect(a), w);
    await tap(tab.x + 10, tab.y + 10);
    const caption = await page.evaluate(() => [...document.querySelectorAll('#aperture-frame .truth-footer, #aperture-frame .stance, #aperture-frame [id^="lens-caption"]')]
      .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0).map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom })));
    const aperture = { left: box.x, top: box.y, right: box.x + box.width, bottom: box.y + box.height };
    const seen = new Set();
    const count = layout.pages.length;
    for (let n = 1; n <= count; n++) {
      const texts = await frameWhere(['HAND GRAMMAR · CODEX'], count > 1 ? new RegExp(`^PAGE ${n} / ${count} `) : null);
      const plate = texts.slice(texts.findIndex((t) => t.text === 'HAND GRAMMAR · CODEX'), texts.findIndex((t) => t.text === '◈ GHOST'));
      assert.ok(plate.length > 4, `${width} × ${height}, page ${n}`);
      for (const t of plate) {
        assert.ok(t.left >= aperture.left && t.right <= aperture.right && t.top >= aperture.top && t.bottom <= aperture.bottom, `${width} × ${height}: "${t.text}" outside the aperture`);
        assert.deepEqual(caption.filter((c) => meets(c, t)), [], `${width} × ${height}: "${t.text}" under the caption`);
        const name = rows.find((r) => r === t.text || (t.text.endsWith('…') && r.startsWith(t.text.slice(0, -1))));
        if (name) seen.add(name);
      }
      if (count > 1) await tap(layout.rect.x + layout.rect.w / 2, layout.rect.y + layout.rect.h / 2);
    }
    assert.deepEqual(rows.filter((r) => !seen.has(r)), [], `${width} × ${height}: rows never shown`);
    assert.equal(await page.evaluate(() => window.ULMA.lenses[12].codexOpen), true);
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});

test('in a narrow window the tabs fit or fold, the header stands clear of the lamp and the tabs, and the footer clear of the page\'s chips', { timeout: 240000 }, async () => {
  for (const [width, height] of [[600, 480], [800, 600], [900, 700]]) {
    const { page, context, errors, box, tap, key, frameWhere, w } = await openLens(width, height);
    const where = `${width} × ${height}`;
    // No camera here: a tap fails the sensor, so the lamp, the detail and COPY DIAGNOSTIC all show.
    await tap(w / 2, box.height * 0.55);
    await page.waitForFunction(() => window.ULMA.lenses[12].status === 'UNAVAILABLE');
    await key('Shift+Digit1');
    // A narrow lamp shows its word alone.
    const lampText = (await page.evaluate((a) => window.hm.places.isCompact(a), w)) ? 'NO CAMERA' : 'SENSOR · NO CAMERA';
    const texts = await frameWhere([lampText, 'COPY DIAGNOSTIC'], /^L·13 \/ APERTURE/);
    const rects = await page.evaluate((a) => {
      const v = window.hm.places;
      return { tabs: [v.ghostButtonRect(a), v.fullButtonRect(a), v.tutorButtonRect(a), v.codexButtonRect(a)], crumb: v.breadcrumbRect(a) };
    }, w);
    const inPage = (r) => ({ left: box.x + r.x, top: box.y + r.y, right: box.x + r.x + r.w, bottom: box.y + r.y + r.h });
    const tabs = rects.tabs.map(inPage);
    for (const t of tabs) assert.ok(t.left >= box.x && t.right <= box.x + box.width && t.top >= box.y, `${where}: a tab ${JSON.stringify(t)} off the aperture`);
    for (let i = 0; i < tabs.length; i++) for (let j = i + 1; j < tabs.length; j++) assert.ok(!meets(tabs[i], tabs[j]), `${where}: tabs ${i} and ${j} meet`);
    const header = texts.find((t) => t.text.startsWith('L·13 / '));
    const lamp = texts.find((t) => t.text === lampText);
    assert.ok(header.left >= box.x, `${where}: the header runs off the left edge`);
    assert.ok(!meets(header, lamp), `${where}: the header ${JSON.stringify(header)} over the lamp ${JSON.stringify(lamp)}`);
    for (const t of tabs) assert.ok(!meets(header, t), `${where}: the header over a tab`);
    // Pressing TUTOR starts the tutor and leaves the station playing (it is not HOME's).
    const tutor = rects.tabs[2];
    await tap(tutor.x + tutor.w / 2, tutor.y + tutor.h / 2);
    assert.deepEqual(await page.evaluate(() => [window.hm.grammar.phase, window.hm.grammar.station.id]), ['playing', 'aperture']);
    await tap(tutor.x + tutor.w / 2, tutor.y + tutor.h / 2);
    const caption = await page.evaluate(() => [...document.querySelectorAll('#aperture-frame .truth-footer, #aperture-frame .stance, #aperture-frame [id^="lens-caption"]')]
      .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0).map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom })));
    const footer = texts.filter((t) => t.text.startsWith('NO CAMERA IS CONNECTED') || t.text.startsWith('UNAVAILABLE · '));
    assert.equal(footer.length, 2, `${where}: the status and detail lines`);
    for (const t of footer) {
      assert.ok(t.left >= box.x - 0.5 && t.right <= box.x + box.width + 0.5, `${where}: ${t.text} wider than the aperture`);
      assert.deepEqual(caption.filter((c) => meets(c, t)), [], `${where}: ${t.text} under the page's chips`);
    }
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});
