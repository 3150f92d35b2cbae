// A walk over the HANDMADE aperture's states on the real page in Chromium, at 600 × 480,
// 900 × 700, 1100 × 660 and 1440 × 900, printing what lies over what: every text the lens draws (with its measured box), every tap area, and every
// station's own area (its tap circle at HOME, its strip box while playing), and the sensor's iris ring at HOME. No text lies over
// another, no tap area over another or over a text that is not its own label, and neither over a
// station that is not theirs, or it is listed. The page has no camera: a press fails the sensor, so the failed
// states' COPY DIAGNOSTIC shows; hands are frames handed to the grammar.
import { launchBrowser } from './browser.js';

export const SIZES = [[600, 480], [900, 700], [1100, 660], [1440, 900]];
// Boxes meet when they overlap by more than a hair.
const meets = (a, c) => a.left < c.right - 0.5 && c.left < a.right - 0.5 && a.top < c.bottom - 0.5 && c.top < a.bottom - 0.5;
const inside = (a, c) => a.left >= c.left - 0.5 && a.right <= c.right + 0.5 && a.top >= c.top - 0.5 && a.bottom <= c.bottom + 0.5;
const circleMeets = (c, r) => {
  const x = Math.max(r.left, Math.min(c.x, r.right));
  const y = Math.max(r.top, Math.min(c.y, r.bottom));
  return Math.hypot(x - c.x, y - c.y) < c.r - 0.5;
};
const name = (t) => `"${t.text}" [${Math.round(t.left)}–${Math.round(t.right)} × ${Math.round(t.top)}–${Math.round(t.bottom)}]`;

// What the aperture draws and where it takes taps, in page pixels, on a frame that shows `marker`.
async function measure(page, marker) {
  return (await page.waitForFunction((m) => {
    const texts = window.ULMA.lensTextBoxes();
    const lens = window.ULMA.lenses[12];
    // A marker with @ is read from the grammar's readout, which a narrow aperture may leave out.
    if (m.startsWith('@')) { if (!new RegExp(m.slice(1)).test(window.hm.grammar.readout())) return false; } else if (!texts.some((t) => (m.startsWith('^') ? new RegExp(m).test(t.text) : t.text === m))) return false;
    // A frame mid-activation is no state of its own: the status settles first.
    if (lens.status === 'CALIBRATING') return false;
    // Nor is a frame drawn while opening whose status has since failed: the lamp says which.
    if (texts.some((t) => t.text === 'SENSOR · OPENING')) return false;
    const { places, nav, grammar } = window.hm;
    const canvas = document.getElementById('aperture').getBoundingClientRect();
    const w = Math.round(canvas.width);
    const h = Math.round(canvas.height);
    const box = (r, label) => ({ label, left: canvas.left + r.x, top: canvas.top + r.y, right: canvas.left + r.x + r.w, bottom: canvas.top + r.y + r.h });
    const playing = grammar.phase === 'playing';
    const tutorOn = texts.some((t) => t.text === '△ EXIT');
    // The frame measured is one drawn in the status now held: a failed one shows its button.
    const diagWanted = places.isFailedStatus(lens.status) && !lens.codexOpen && !tutorOn;
    if (diagWanted !== texts.some((t) => t.text.startsWith('COPY'))) return false;
    const taps = [
      box(places.ghostButtonRect(w), 'GHOST tab'), box(places.fullButtonRect(w), 'FULL tab'),
      box(places.tutorButtonRect(w), 'TUTOR tab'), box(places.codexButtonRect(w), 'CODEX tab'),
    ];
    if (lens.ghostOn && !lens.codexOpen && !tutorOn && grammar.recorder.lastPhrase) {
      taps.push(box(places.replayButtonRect(w, h, playing), 'REPLAY'), box(places.followButtonRect(w, h, playing), 'FOLLOW'));
    }
    if (lens.ghostOn && !lens.codexOpen && !tutorOn && grammar.recorder.trace.length >= 2) taps.push(box(places.clearTraceButtonRect(w, h, playing), 'CLEAR TRACE'));
    if (places.isFailedStatus(lens.status) && !lens.codexOpen && !tutorOn) {
      taps.push(box(places.diagButtonRect(w, h, playing, lens.footLift), 'COPY DIAGNOSTIC'));
    }
    // The breadcrumb takes a tap where it offers a step back.
    if (texts.some((t) => t.text.startsWith('‹ '))) taps.push(box(places.breadcrumbRect(w), 'breadcrumb'));
    const circles = [];
    // The sensor's iris ring at HOME, where the onset draws it: no text or tap area crosses it.
    const onsetOn = !tutorOn && !(lens.status === 'OBSERVING' && (grammar.hands || []).length > 0);
    if (onsetOn && !playing) {
      const kind = lens.status === 'IDLE' ? 'idle' : places.isFailedStatus(lens.status) ? 'failed' : 'other';
      const iris = places.onsetLayout(w, h, playing, kind, lens.footLift);
      if (iris.r > 0) circles.push({ label: 'iris ring', own: [], x: canvas.left + iris.cx, y: canvas.top + iris.cy, r: iris.r });
    }
    if (playing) {
      const home = places.homeMarkAt(w, h);
      circles.push({ label: 'HOME mark', own: ['HOME'], x: canvas.left + home.x, y: canvas.top + home.y, r: 30 });
    }
    const stations = [];
    if (!playing && !lens.codexOpen) {
      const reach = nav.handStationReach(w, h);
      for (const s of window.hm.STATIONS) {
        stations.push({ label: s.label, own: [`${s.index + 1} · ${s.label}`, `PINCH ${s.finger.toUpperCase()}`], x: canvas.left + w * s.x, y: canvas.top + h * s.y, r: reach });
      }
    }
    const strip = playing && !lens.codexOpen && !tutorOn
      ? nav.handStationStripRects(w, h, lens.footLift).map((r, i) => box(r, `strip ${i + 1}`)) : [];
    return { texts, taps, circles, stations, strip, state: `${lens.status} ${grammar.phase}${tutorOn ? ' tutor' : ''}${lens.ghostOn ? ' ghost' : ''}` };
  }, marker, { polling: 'raf' })).jsonValue();
}

// Every overlap in one measured frame.
function overlaps({ texts, taps, circles, stations, strip }) {
  const found = [];
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) if (meets(texts[i], texts[j])) found.push(`${name(texts[i])} over ${name(texts[j])}`);
  }
  const tapLabels = (tap) => texts.filter((t) => inside(t, tap));
  for (let i = 0; i < taps.length; i++) {
    for (let j = i + 1; j < taps.length; j++) if (meets(taps[i], taps[j])) found.push(`${taps[i].label} over ${taps[j].label}`);
    for (const t of texts) if (meets(t, taps[i]) && !tapLabels(taps[i]).includes(t)) found.push(`${taps[i].label} over ${name(t)}`);
    for (const s of strip) if (meets(taps[i], s)) found.push(`${taps[i].label} over ${s.label}`);
  }
  for (const c of [...circles, ...stations]) {
    for (const t of texts) if (!c.own.includes(t.text) && circleMeets(c, t)) found.push(`${c.label}'s area over ${name(t)}`);
    for (const tap of taps) if (circleMeets(c, tap)) found.push(`${c.label}'s area over ${tap.label}`);
    for (const s of strip) if (circleMeets(c, s)) found.push(`${c.label}'s area over ${s.label}`);
  }
  for (const s of strip) {
    for (const t of texts) if (meets(t, s) && !inside(t, s)) found.push(`${s.label} over ${name(t)}`);
  }
  return found;
}

async function openLens(b, width, height) {
  const { page, context, errors } = await b.open(null, { viewport: { width, height } });
  await page.goto(`${b.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(async () => {
    window.ULMA.setLens(12);
    const protocol = await import('/web/src/hands/hand-protocol.js');
    window.hm = {
      grammar: protocol.handProtocol, STATIONS: protocol.STATIONS,
      places: await import('/web/src/lenses/handmade/handmade-layout.js'),
      nav: await import('/web/src/hands/hand-navigation.js'),
      fixture: await import('/test/support/hand-fixture.js'),
    };
    window.ULMA.lensTextBoxes();
  });
  const box = await page.locator('#aperture').boundingBox();
  const tap = (r) => page.mouse.click(box.x + r.x + Math.min(10, r.w / 2), box.y + r.y + r.h / 2);
  const rect = (fn, ...args) => page.evaluate(([f, a]) => window.hm.places[f](...a), [fn, args]);
  const key = async (k) => {
    await page.evaluate(() => { if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur(); });
    await page.keyboard.press(k);
  };
  return { page, context, errors, box, tap, rect, key, w: Math.round(box.width), h: Math.round(box.height) };
}

/**
 * Walks every state at each of `sizes`: per state its overlaps, and every overlap named. With
 * `shots`, a folder, each state's aperture is saved there as a PNG as well.
 */
export async function walkHandmade(sizes = SIZES, { shots = null } = {}) {
const b = await launchBrowser({ fakeDevices: false });
const all = [];
const counts = [];
try {
  for (const [width, height] of sizes) {
    const { page, context, errors, box, tap, rect, key, w } = await openLens(b, width, height);
    const where = `${width} × ${height}`;
    const check = async (marker, label) => {
      const frame = await measure(page, marker);
      const found = overlaps(frame);
      if (shots) await page.locator('#aperture').screenshot({ path: `${shots}/${width}x${height}-${label.replace(/[^a-z0-9]+/gi, '-')}.png` });
      counts.push([where, label, frame.state, found.length, found]);
      for (const o of found) all.push(`${where} · ${label} (${frame.state}): ${o}`);
    };
    const hand = (pose, palm, seconds = 0.4) => page.evaluate(([p, at, s]) => {
      const { grammar, fixture } = window.hm;
      fixture.play(grammar, [{ hands: [fixture.hand(p, { palm: at })], seconds: s }], { startMs: performance.now() });
    }, [pose, palm, seconds]);

    await check('OPEN THE HAND SENSOR', 'idle at HOME');
    // The tutor's first étude: the plate watched, then the sensor's failure in its place.
    const tutorTab = await rect('tutorButtonRect', w);
    await tap(tutorTab);
    await page.waitForFunction(() => window.ULMA.lenses[12].status === 'UNAVAILABLE');
    await check('^ÉTUDE 01', 'the tutor watched at HOME');
    await tap(tutorTab);
    await check('NO CAMERA ON THIS DEVICE', 'failed at HOME');
    // A hand at HOME, resting away from the stations and then hovering on SPACE.
    await hand('open', [0.62, 0.52]);
    await check('@^READY ', 'a hand at HOME');
    await hand('open', [0.5, 0.22], 0.3);
    await check('@^ENTER ', 'a hand hovering at HOME');
    await page.evaluate(() => window.hm.grammar.resetPresence());
    // GHOST on with a phrase and a trace.
    await page.evaluate(() => {
      const params = { cutoff: 2600, resonance: 1.4, drive: 1.15, chamber: 0.3, echo: 0.12, spread: 0.5 };
      const points = Array.from({ length: 12 }, (_, i) => ({ t: i * 0.1, x: 0.3 + i * 0.02, y: 0.5, pinch: 0, intensity: 0.4, pose: 'open', station: 'aperture', held: false, note: null, event: null, params }));
      window.hm.grammar.recorder.phrases.unshift({ id: 'ph-1', station: 'aperture', duration: 1.1, generations: 2, points });
      for (const p of points) window.hm.grammar.recorder.trace.push({ ...p, t: performance.now() / 1000 });
    });
    await tap(await rect('ghostButtonRect', w));
    await check('^▷', 'GHOST at HOME');
    for (const [k, id] of [['Shift+Digit1', 'APERTURE'], ['Shift+Digit2', 'SPACE'], ['Shift+Digit3', 'SPECTRUM'], ['Shift+Digit4', 'NODES']]) {
      await key(k);
      await check('^L·13 / ' + id, `GHOST playing ${id}`);
    }
    await tap(await rect('ghostButtonRect', w));
    await key('Shift+Digit1');
    await hand('open', [0.6, 0.55]);
    await check('@^MOVE ', 'a hand playing APERTURE');
    await tap(tutorTab);
    await check('^ÉTUDE 01', 'the tutor while playing');
    if (errors.length) all.push(`${where}: page errors ${errors.map(String).join(' · ')}`);
    await context.close();
    void box;
  }
} finally {
  await b.close();
}
return { counts, all };
}
