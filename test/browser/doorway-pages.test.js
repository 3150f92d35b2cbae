// The doorway pages and the wander, as a visitor meets them: where each door leads, the still
// and the tiny window, the breath plans in order, the same ridge for the same seed, KEEP.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from '../support/browser.js';
import { startStaticServer, REPO_ROOT } from '../support/static-server.js';
import { BREATH_PLANS } from '../../web/src/composition/breath.js';
import { BANK_ORDER } from '../../web/src/composition/vororuz.js';

let server;
let browser;
before(async () => {
  // Served from the front end's root, as the desktop window and the web build serve it.
  server = await startStaticServer(path.join(REPO_ROOT, 'web'));
  browser = await chromium.launch({
    executablePath: findChromium(), headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, ...options });
  // A loaded machine boots pages slowly: states are awaited with a wide bound.
  context.setDefaultTimeout(120000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  return { page, context, errors, go: () => page.goto(server.origin + url) };
}

test('enter: each chip carries exactly one generate key, each made room one session key, the profile rides along', async () => {
  const { page, context, errors, go } = await open('/enter.html?profile=full&observe=performance');
  await go();
  const doors = await page.evaluate(() => [...document.querySelectorAll('a.card')].map((a) => a.href));
  const chips = doors.map((h) => new URL(h)).filter((u) => u.searchParams.has('generate'));
  assert.deepEqual(chips.map((u) => u.searchParams.getAll('generate')), BANK_ORDER.map((b) => [b]));
  const rooms = doors.map((h) => new URL(h)).filter((u) => u.searchParams.has('session'));
  assert.deepEqual(rooms.map((u) => u.searchParams.getAll('session')),
    [['se-descente'], ['dr-stone'], ['np-nacre'], ['dr-aeroport'], ['np-halo'], ['cf-mars']]);
  for (const u of [...chips, ...rooms]) {
    assert.equal(u.pathname, '/index.html');
    assert.equal(u.searchParams.get('profile'), 'full');
    assert.equal(u.searchParams.get('observe'), 'performance');
    assert.equal([...u.searchParams.keys()].filter((k) => k === 'generate' || k === 'session').length, 1);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('enter in the public demo: the chips still lead in, the made rooms it does not carry say so and lead nowhere', async () => {
  const { page, context, errors, go } = await open('/enter.html?profile=web-demo');
  await go();
  await page.waitForFunction(() => document.querySelectorAll('a.card.room.withheld').length > 0);
  const cards = await page.evaluate(() => [...document.querySelectorAll('a.card')].map((a) => ({
    room: a.classList.contains('room'), href: a.getAttribute('href'), enter: a.querySelector('.enter').textContent,
    disabled: a.getAttribute('aria-disabled'), focusable: a.tabIndex >= 0 && a.hasAttribute('href'),
  })));
  const chips = cards.filter((c) => !c.room);
  const rooms = cards.filter((c) => c.room);
  assert.equal(chips.length, 5);
  for (const c of chips) assert.equal(new URL(c.href).searchParams.get('profile'), 'web-demo');
  assert.deepEqual(rooms, Array(6).fill({ room: true, href: null, enter: 'NOT IN THE PUBLIC DEMO', disabled: 'true', focusable: false }));
  assert.deepEqual(errors, []);
  await context.close();
});

test('enter: the breath readout moves with time, stays STANDBY with reduced motion', async () => {
  for (const [reducedMotion, moves] of [['no-preference', true], ['reduce', false]]) {
    const { page, context, errors, go } = await open('/enter.html', { reducedMotion });
    await page.clock.install({ time: 0 });
    await go();
    await page.clock.runFor(3000);
    const readout = await page.locator('#breath-readout').textContent();
    if (moves) assert.match(readout, /^(IN|EX) \d\.\d\d$/);
    else assert.equal(readout, 'STANDBY');
    assert.ok(await page.evaluate(() => window.__ULMA_ENTER__.nodes()) > 0);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('enter: a window under 13000 square pixels aims for no node and draws only the ground', async () => {
  const { page, context, errors, go } = await open('/enter.html', { viewport: { width: 120, height: 100 } });
  await page.clock.install({ time: 0 });
  await go();
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => window.__ULMA_ENTER__.nodes()), 0);
  assert.equal(await page.evaluate(() => window.__ULMA_ENTER__.carrier()), -1);
  assert.deepEqual(errors, []);
  await context.close();
});

// The same field on every load: a seeded random source and a paused clock that only the test advances.
async function standby(options = {}) {
  const o = await open('/enter.html', options);
  await o.page.addInitScript(() => { let a = 7; Math.random = () => { a = (a * 16807) % 2147483647; return a / 2147483647; }; });
  await o.page.clock.install({ time: 0 });
  await o.page.clock.pauseAt(600000);
  await o.go();
  await o.page.waitForFunction(() => window.__ULMA_ENTER__);
  // The carrier's label asks for the face when first drawn: load it first, or frames differ by timing.
  await o.page.evaluate(() => document.fonts.load('8px "IBM Plex Mono"', '136.10 Hz'));
  return o;
}

// The canvas's light above the ground within a radius of a point, in CSS pixels.
const lightAround = (page, x, y, radius) => page.evaluate(([cx, cy, r]) => {
  const c = document.getElementById('field');
  const k = c.width / window.innerWidth;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let sum = 0;
  for (let py = Math.max(0, Math.floor((cy - r) * k)); py < Math.min(c.height, (cy + r) * k); py++) {
    for (let px = Math.max(0, Math.floor((cx - r) * k)); px < Math.min(c.width, (cx + r) * k); px++) {
      if (Math.hypot(px / k - cx, py / k - cy) > r) continue;
      const i = (py * c.width + px) * 4;
      sum += Math.max(0, d[i] + d[i + 1] + d[i + 2] - (0x14 + 0x12 + 0x18)); // above the void ground
    }
  }
  return sum;
}, [x, y, radius]);

test('enter: the field blooms over its first seconds and a press lights the nodes around it', async () => {
  const runs = [];
  for (const press of [false, true]) {
    const { page, context, errors } = await standby();
    await page.clock.runFor(1000);
    const early = await lightAround(page, 720, 450, 2000);
    await page.clock.runFor(8000);
    const bloomed = await lightAround(page, 720, 450, 2000);
    if (press) {
      // Beside the page's column, where no door is.
      await page.mouse.move(1320, 500);
      await page.mouse.down();
      await page.mouse.move(-10, -10);
      await page.mouse.up();
    }
    await page.clock.runFor(200);
    runs.push({ early, bloomed, near: await lightAround(page, 1320, 500, 150) });
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.ok(runs[0].bloomed > 2 * runs[0].early, `the field blooms: ${runs[0].early} → ${runs[0].bloomed}`);
  assert.ok(runs[1].near > 1.5 * runs[0].near, `a press lights its neighbourhood: ${runs[0].near} → ${runs[1].near}`);
});

test('enter with reduced motion: one still frame, laid out again for a new window size', async () => {
  const { page, context, errors } = await standby({ reducedMotion: 'reduce' });
  const frame = () => page.evaluate(() => document.getElementById('field').toDataURL());
  const first = await frame();
  assert.ok(await lightAround(page, 720, 450, 2000) > 0, 'the still frame is drawn');
  await page.clock.runFor(5000);
  assert.equal(await frame(), first);
  assert.equal(await page.evaluate(() => window.__ULMA_ENTER__.nodes()), Math.round((1440 * 900) / 26000));
  await page.setViewportSize({ width: 800, height: 600 });
  await page.waitForFunction(() => window.__ULMA_ENTER__.nodes() === Math.round((800 * 600) / 26000));
  assert.equal(await page.evaluate(() => document.getElementById('field').width / window.devicePixelRatio), 800);
  assert.notEqual(await frame(), first);
  assert.equal(await page.locator('#breath-readout').textContent(), 'STANDBY');
  assert.deepEqual(errors, []);
  await context.close();
});

test('breath: every plan of the table in order, each a door with its breath key and tier look', async () => {
  const { page, context, errors, go } = await open('/breath.html');
  await go();
  await page.locator('#plans a').first().waitFor();
  const cards = await page.evaluate(() => [...document.querySelectorAll('#plans a')].map((a) => ({
    name: a.querySelector('.plan-name').textContent, href: a.href, cls: a.className, caution: !!a.querySelector('.plan-caution'),
  })));
  assert.deepEqual(cards.map((c) => c.name), BREATH_PLANS.map((p) => p.name));
  cards.forEach((c, i) => {
    const u = new URL(c.href);
    assert.deepEqual(u.searchParams.getAll('breath'), [BREATH_PLANS[i].id]);
    assert.equal(c.caution, !!BREATH_PLANS[i].caution);
  });
  const byId = Object.fromEntries(BREATH_PLANS.map((p, i) => [p.id, cards[i].cls]));
  assert.match(byId.retention, /tier-research/, 'research · advanced is research');
  assert.match(byId.vortex, /tier-experiential/);
  assert.doesNotMatch(byId.box, /tier-/);
  assert.deepEqual(errors, []);
  await context.close();
});

const canvasHash = (page) => page.evaluate(() => document.getElementById('wander').toDataURL()).then((d) => crypto.createHash('sha256').update(d).digest('hex'));

// Display frames driven by the test: each step hands every waiting frame callback a timestamp
// 16 ms on, so two loads draw exactly the same frames.
function steppedFrames() {
  let waiting = [];
  let t = 0;
  window.requestAnimationFrame = (cb) => { waiting.push(cb); return waiting.length; };
  window.__stepFrames = (n) => {
    for (let i = 0; i < n; i++) {
      const run = waiting;
      waiting = [];
      t += 16;
      for (const cb of run) cb(t);
    }
  };
}

async function wander(url = '/vororuz.html', { stepped = false } = {}) {
  const o = await open(url);
  // One fixed seed: minting draws from Math.random.
  await o.page.addInitScript(() => { Math.random = () => 0.3141592; });
  // Paused well ahead of the install, so a slow machine cannot let frames run before the pause.
  await o.page.clock.install({ time: 0 });
  await o.page.clock.pauseAt(600000);
  // After the clock's own, so these frames are the ones the page asks for.
  if (stepped) await o.page.addInitScript(steppedFrames);
  await o.go();
  await o.page.waitForFunction(() => document.body.dataset.ready === 'true');
  // Canvas text asks for the face only when first drawn: load it first, or frames differ by timing.
  await o.page.evaluate(() => Promise.all(['300', '400'].map((w) => document.fonts.load(`${w} 10px "IBM Plex Mono"`, 'AÉĀŁ↓°'))));
  return o;
}

test('wander: the same seed grows the same ridge on every load', async () => {
  const hashes = [];
  for (let i = 0; i < 2; i++) {
    const { page, context, errors } = await wander('/vororuz.html', { stepped: true });
    await page.keyboard.press('3');
    await page.evaluate(() => window.__stepFrames(150));
    assert.equal(await page.evaluate(() => window.VORORUZ.field.bank), 'clarte');
    const lit = await page.evaluate(() => {
      const c = document.getElementById('wander');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 110) n++;
      return n / (d.length / 4);
    });
    assert.ok(lit > 0.002, `the ridge is drawn (${lit})`);
    hashes.push(await canvasHash(page));
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.equal(hashes[0], hashes[1]);
});

test('wander: the first touch chooses DÉRIVE without sound, the second engages; KEEP files one entry per field', async () => {
  const { page, context, errors } = await wander();
  const box = await page.locator('#wander').boundingBox();
  await page.mouse.click(box.width / 2, box.height / 2);
  assert.equal(await page.evaluate(() => window.VORORUZ.field.bank), 'derive');
  assert.equal(await page.evaluate(() => window.VORORUZ.audio.engaged), false);
  await page.mouse.click(box.width / 2, box.height / 2);
  assert.equal(await page.evaluate(() => window.VORORUZ.audio.engaged), true);
  const saved = () => page.evaluate(() => JSON.parse(localStorage.getItem('rararevi.library.v1') || '[]').map((e) => [e.id, e.note]));
  await page.keyboard.press('k');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('k');
  const once = await saved();
  assert.equal(once.length, 1);
  assert.match(once[0][0], /^pan-derive-[0-9a-f]{8}$/);
  assert.match(once[0][1], /intention 57$/, 'the later intention is kept');
  assert.match(await page.locator('#wander-status').textContent(), /^KEPT · PAN·[0-9A-F]{4} — filed in the library, reproducible by its seed$/);
  await page.evaluate(() => { Math.random = () => 0.77; });
  await page.keyboard.press('v');
  await page.keyboard.press('k');
  assert.equal((await saved()).length, 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('wander: a fast sideways flick mints a new seed, a slow or diagonal drag only moves the horizon', async () => {
  const { page, context } = await wander();
  await page.keyboard.press('2');
  const seed = () => page.evaluate(() => window.VORORUZ.field.seed);
  const first = await seed();
  const box = await page.locator('#wander').boundingBox();
  const y = box.height * 0.5;
  const drag = async (dx, dy, ms) => {
    await page.mouse.move(400, y);
    await page.mouse.down();
    await page.clock.runFor(ms / 2);
    await page.mouse.move(400 + dx / 2, y + dy / 2);
    await page.clock.runFor(ms / 2);
    await page.mouse.move(400 + dx, y + dy);
    await page.mouse.up();
  };
  await drag(140, 10, 1200);
  assert.equal(await seed(), first, 'slow');
  await drag(140, 120, 200);
  assert.equal(await seed(), first, 'diagonal');
  await page.evaluate(() => { Math.random = () => 0.9; });
  await drag(140, 10, 200);
  assert.notEqual(await seed(), first, 'flick');
  await page.mouse.move(400, box.height * 0.24 - 40);
  await page.mouse.down();
  await page.mouse.move(400, box.height * 0.1);
  assert.equal(await page.evaluate(() => window.VORORUZ.intention), 0);
  await page.mouse.move(400, box.height * 0.95);
  assert.equal(await page.evaluate(() => window.VORORUZ.intention), 100);
  await page.mouse.up();
  await context.close();
});

test('wander: a chamber that cannot be loaded is told on the status line, and the field still sounds', async () => {
  const { page, context, errors } = await wander();
  await page.route('**/assets/chambers/**', (route) => route.abort());
  await page.keyboard.press('1');
  // The first field is laid (its layer built the engine's graph) before the second is minted.
  await page.waitForFunction(() => window.VORORUZ.field !== null && window.VORORUZ.audio.nodes);
  const first = await page.evaluate(() => window.VORORUZ.field.seed);
  await page.evaluate(() => { Math.random = () => 0.77; });
  await page.keyboard.press('v');
  await page.waitForFunction((seed) => window.VORORUZ.field.seed !== seed, first);
  const chamber = await page.evaluate(() => window.VORORUZ.field.chamber.toUpperCase());
  await page.waitForFunction(() => document.getElementById('wander-status').textContent !== '');
  assert.equal(await page.locator('#wander-status').textContent(), `CHAMBER ${chamber} COULD NOT BE LOADED — THE FIELD KEEPS THE ROOM IT HAD`);
  assert.equal(await page.evaluate(() => window.VORORUZ.audio.ambienceList().length), 1, 'its layer still sounds');
  assert.deepEqual(errors, []);
  await context.close();
});

test('wander: moving the horizon reshapes the sound without deriving again (rendered)', async () => {
  const { page, context } = await open('/enter.html');
  await page.goto(`${server.origin}/enter.html`);
  const spectra = await page.evaluate(async () => {
    const { AudioEngine } = await import('./src/audio/audio.js');
    const { SuiteEngine } = await import('./src/composition/suite-engine.js');
    const { derive } = await import('./src/composition/vororuz.js');
    const { layField, tuneField } = await import('./src/composition/vororuz-field.js');
    const d = derive('clarte', 12345);
    const bands = [110, 220, 440, 880, 1760, 3520, 7040];
    const out = [];
    for (const intent of [0, 100]) {
      const rate = 48000;
      const ctx = new OfflineAudioContext(2, rate * 3, rate);
      const audio = new AudioEngine({ createContext: () => ctx });
      const suite = new SuiteEngine(audio);
      audio.engage(0.05);
      const applied = layField({ audio, suite, d, intent: 50 });
      await applied.loading;
      tuneField({ audio, suite, d, intent });
      const buf = await ctx.startRendering();
      const x = buf.getChannelData(0).subarray(rate, rate * 3);
      const power = bands.map((f) => {
        const w = (2 * Math.PI * f) / rate;
        let s1 = 0, s2 = 0;
        for (let i = 0; i < x.length; i++) { const s0 = x[i] + 2 * Math.cos(w) * s1 - s2; s2 = s1; s1 = s0; }
        return s1 * s1 + s2 * s2 - 2 * Math.cos(w) * s1 * s2;
      });
      const total = power.reduce((a, b) => a + b, 0);
      out.push(power.map((p) => p / total));
    }
    return out;
  });
  // The share of the upper bands (1.76 kHz and above): the horizon opens the aperture and lifts the layer.
  const upper = spectra.map((s) => s.slice(4).reduce((a, b) => a + b, 0));
  assert.ok(spectra.every((s) => s.every(Number.isFinite)), 'both intentions sound');
  assert.ok(upper[1] > 3 * upper[0], `the upper spectrum rises with the horizon: ${upper.map((u) => u.toExponential(2)).join(' → ')}`);
  await context.close();
});

const named = (page) => page.evaluate(() => {
  const m = window.ULMA.catalogue.modes;
  return { mode: m.mode, named: m.activeCatalogueSession && { ...m.activeCatalogueSession }, pending: m.pendingSession?.id ?? null, engaged: window.ULMA.audio.engaged };
});

test('a door hands over: a chip composes a named field, a made room and a breath plan stage theirs, all silent', async () => {
  const { page, context, errors, go } = await open('/enter.html?path=create');
  await go();
  await page.click('a.chip >> text=RITUEL');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const chip = await named(page);
  assert.equal(chip.mode, 'session');
  assert.equal(chip.named.name, 'RITUEL');
  assert.equal(chip.engaged, false);

  await page.goto(`${server.origin}/enter.html?path=create`);
  await page.click('a.room >> text=STONE');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const room = await named(page);
  assert.equal(room.pending, 'dr-stone');
  assert.equal(room.engaged, false);

  await page.goto(`${server.origin}/breath.html?path=create`);
  await page.click('#plans a >> text=LONG EXHALE');
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const plan = await named(page);
  assert.equal(plan.named.name, 'LONG EXHALE');
  assert.equal(plan.named.code, 'BREATH FIELD');
  assert.deepEqual(await page.evaluate(() => window.ULMA.captureRecipe().breath), { inhale: 4, hold: 0, exhale: 8 });
  assert.equal(plan.engaged, false);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('OPEN AS ROOM files the wandered field and opens it staged in the instrument', async () => {
  const { page, context, errors } = await wander('/vororuz.html?path=create');
  await page.keyboard.press('1');
  const id = await page.evaluate(() => `pan-repos-${window.VORORUZ.field.seedHex}`);
  await page.click('#wander-open');
  await page.waitForURL(/index\.html\?/);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  assert.equal(new URL(page.url()).searchParams.get('session'), id);
  const s = await named(page);
  assert.equal(s.pending, id);
  assert.equal(s.engaged, false);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

// Records the extent of every text the page draws on a canvas, in CSS pixels of the canvas.
function recordCanvasText() {
  window.__texts = [];
  const fill = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, x, y, ...rest) {
    const w = this.measureText(text).width;
    const shift = { center: w / 2, right: w, end: w }[this.textAlign] || 0;
    const scale = this.getTransform().a;
    const m = this.measureText(text);
    window.__texts.push({ text: String(text), left: (x - shift) * scale, right: (x - shift + w) * scale, canvas: this.canvas.width,
      top: (y - m.actualBoundingBoxAscent) * scale, bottom: (y + m.actualBoundingBoxDescent) * scale });
    return fill.call(this, text, x, y, ...rest);
  };
}

// The wander on a phone's window, its canvas texts recorded as they are drawn.
async function phoneWander() {
  const o = await wander('/vororuz.html', { stepped: true });
  await o.page.setViewportSize({ width: 390, height: 844 });
  await o.page.addInitScript(recordCanvasText);
  await o.page.reload();
  await o.page.waitForFunction(() => document.body.dataset.ready === 'true');
  await o.page.evaluate(() => Promise.all(['300', '400'].map((w) => document.fonts.load(`${w} 10px "IBM Plex Mono"`, 'AÉĀŁ↓°'))));
  return o;
}

test('wander at 390 px: every line it draws, the hint included, lies inside the window', async () => {
  const { page, context, errors } = await phoneWander();
  await page.evaluate(() => window.__stepFrames(3));
  await page.keyboard.press('5');
  await page.evaluate(() => window.__stepFrames(120));
  const texts = await page.evaluate(() => window.__texts);
  assert.ok(texts.some((t) => t.text.startsWith('drag up and down')), 'the hint is drawn');
  assert.ok(texts.some((t) => t.text.startsWith('INTENTION')), 'a field is drawn');
  const outside = texts.filter((t) => t.left < 0 || t.right > t.canvas);
  assert.deepEqual([...new Set(outside.map((t) => t.text))], []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('wander at 390 × 844: with a status showing, nothing the canvas draws lies under the page\'s texts, at any intention', async () => {
  const { page, context, errors } = await phoneWander();
  await page.keyboard.press('2');
  await page.evaluate(() => window.__stepFrames(150));
  const seen = [];
  for (let presses = 0; presses < 40; presses++) {
    await page.keyboard.press('ArrowUp');
    // KEEP's two-line status, the tallest the strip grows, from the ninth step up on.
    if (presses === 8) await page.keyboard.press('k');
    if (presses < 8) continue;
    const frame = await page.evaluate(() => {
      window.__texts.length = 0;
      window.__stepFrames(1);
      const c = document.getElementById('wander');
      const dpr = c.width / c.getBoundingClientRect().width;
      const status = document.getElementById('wander-status');
      const pageTexts = [...document.querySelectorAll('header > *, .strip button'), ...(status.textContent ? [status] : [])]
        .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0);
      const stripTop = Math.min(...[...document.querySelectorAll('.strip > *')].map((el) => el.getBoundingClientRect()).filter((r) => r.height > 0).map((r) => r.top));
      // Everything under the strip's first line of text is the bare ground.
      const band = c.getContext('2d').getImageData(0, Math.ceil(stripTop * dpr), c.width, c.height - Math.ceil(stripTop * dpr)).data;
      let lit = 0;
      for (let i = 0; i < band.length; i += 4) if (Math.abs(band[i] - 20) + Math.abs(band[i + 1] - 18) + Math.abs(band[i + 2] - 24) > 6) lit++;
      return {
        intent: Math.round(window.VORORUZ.intention), status: status.textContent, lit,
        texts: window.__texts.map((t) => ({ text: t.text, left: t.left / dpr, right: t.right / dpr, top: t.top / dpr, bottom: t.bottom / dpr })),
        pageTexts: pageTexts.map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom })),
      };
    });
    seen.push(frame.intent);
    assert.match(frame.status, /^KEPT · /);
    assert.equal(frame.lit, 0, `intention ${frame.intent}: lit pixels under the strip`);
    for (const want of ['INTENTION ', 'CUTOFF ', 'touch the field to begin']) {
      assert.ok(frame.texts.some((t) => t.text.startsWith(want)), `intention ${frame.intent}: ${want} drawn`);
    }
    for (const t of frame.texts) {
      for (const r of frame.pageTexts) {
        const apart = t.right <= r.left || r.right <= t.left || t.bottom <= r.top || r.bottom <= t.top;
        assert.ok(apart, `intention ${frame.intent}: "${t.text}" at ${JSON.stringify(t)} lies under ${JSON.stringify(r)}`);
      }
    }
  }
  assert.equal(seen.at(-1), 100);
  assert.deepEqual(errors, []);
  await context.close();
});

test('wander: the ridge never runs through the horizon\'s readings, whatever the state and intention', async () => {
  const { page, context, errors } = await wander('/vororuz.html', { stepped: true });
  const crossings = [];
  for (const key of ['1', '2', '3', '4', '5']) {
    await page.keyboard.press(key);
    for (let k = 0; k < 12; k++) {
      await page.evaluate((n) => window.__stepFrames(n), k === 0 ? 150 : 4);
      // The band above the readings' letters, inside their plates: nothing but the ground.
      const lit = await page.evaluate(async () => {
        const { horizonY } = await import('/src/pages/wander.js');
        const c = document.getElementById('wander');
        const dpr = c.width / c.getBoundingClientRect().width;
        const hy = horizonY(window.VORORUZ.intention, c.getBoundingClientRect().height);
        const g = c.getContext('2d');
        g.font = '10px "IBM Plex Mono", monospace';
        const width = g.measureText(`INTENTION ${String(Math.round(window.VORORUZ.intention)).padStart(3, '0')}`).width;
        const d = g.getImageData(Math.round(14 * dpr), Math.round((hy - 18) * dpr), Math.round((width + 4) * dpr), Math.round(2 * dpr)).data;
        let max = 0;
        for (let i = 0; i < d.length; i += 4) max = Math.max(max, d[i] + d[i + 1] + d[i + 2]);
        return { intent: Math.round(window.VORORUZ.intention), max };
      });
      if (lit.max > 90) crossings.push({ key, ...lit });
      await page.keyboard.press(k < 6 ? 'ArrowUp' : 'ArrowDown');
      await page.keyboard.press(k < 6 ? 'ArrowUp' : 'ArrowDown');
    }
  }
  assert.deepEqual(crossings, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('breath: every safety caution is set at the controls\' size in ink that reads on the ground', async () => {
  const { page, context, errors, go } = await open('/breath.html');
  await go();
  await page.locator('.plan-caution').first().waitFor();
  const cautions = await page.evaluate(async () => {
    const { contrastRatio } = await import('/src/player/climate-visual-context.js');
    const hex = (css) => `#${css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => Math.round(Number(v)).toString(16).padStart(2, '0')).join('')}`;
    const ground = hex(getComputedStyle(document.body).backgroundColor);
    return [...document.querySelectorAll('.plan-caution')].map((el) => {
      const s = getComputedStyle(el);
      return { text: el.textContent.slice(0, 40), size: parseFloat(s.fontSize), contrast: contrastRatio(hex(s.color), ground) };
    });
  });
  assert.ok(cautions.length > 0);
  for (const c of cautions) assert.ok(c.size >= 11 && c.contrast >= 4.5, JSON.stringify(c));
  assert.deepEqual(errors, []);
  await context.close();
});
