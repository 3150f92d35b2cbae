// MOOD: a room heard through a sound of the test's own (rendered offline), the network settling
// and ringing out at every handle's extremes, and the page with its flag off and on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { findChromium } from '../support/browser.js';
import { COPPER_COAST, serializeRoom } from '../../web/src/rooms/room.js';
import { startStaticServer, REPO_ROOT } from '../support/static-server.js';

// COPPER COAST as a file would carry it.
const COPPER_COAST_JSON = JSON.parse(serializeRoom(COPPER_COAST));

let server;
let browser;
before(async () => {
  server = await startStaticServer(REPO_ROOT);
  browser = await chromium.launch({
    executablePath: findChromium(), headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Readies a page for `choose`, before it loads.
async function watchDialogs(page) {
  // The page's statuses, every one, so a short-lived one is read as a state and not raced.
  await page.addInitScript(() => {
    window.__moodStatuses = [];
    document.addEventListener('DOMContentLoaded', () => {
      const el = document.getElementById('mood-status');
      if (el) new MutationObserver(() => window.__moodStatuses.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    });
  });
  // A file dialog the test is not yet listening for is cancelled by the headless browser, so the
  // listener is there from the start, for the page's life.
  const choosers = [];
  let waiter = null;
  page.on('filechooser', (c) => {
    if (waiter) {
      waiter(c);
      waiter = null;
    } else choosers.push(c);
  });
  page.nextChooser = () => (choosers.length ? Promise.resolve(choosers.shift()) : new Promise((resolve) => { waiter = resolve; }));
  page.dropChooserWait = () => { waiter = null; };
}

async function open(url, { flag = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  // A loaded machine boots pages slowly: states are awaited with a wide bound.
  context.setDefaultTimeout(120000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  if (flag !== null) await page.addInitScript((on) => { window.__ULMA_FEATURES__ = { mood: on }; }, flag);
  await watchDialogs(page);
  await page.goto(server.origin + url);
  return { page, context, errors };
}

test('a sound through the room rings on after the dry signal has stopped', async () => {
  const { page, context } = await open('/web/enter.html');
  const tails = await page.evaluate(async () => {
    const { MoodAudio } = await import('./src/rooms/mood-audio.js');
    const { COPPER_COAST, cloneRoom } = await import('./src/rooms/room.js');
    const rate = 48000;
    // A WAV of the test's own: 0.1 s of 440 Hz at 0.8 s in 3 s of silence.
    const n = rate * 3;
    const wav = new DataView(new ArrayBuffer(44 + n * 2));
    const put = (o, s) => { for (let i = 0; i < s.length; i++) wav.setUint8(o + i, s.charCodeAt(i)); };
    put(0, 'RIFF'); wav.setUint32(4, 36 + n * 2, true); put(8, 'WAVEfmt '); wav.setUint32(16, 16, true);
    wav.setUint16(20, 1, true); wav.setUint16(22, 1, true); wav.setUint32(24, rate, true); wav.setUint32(28, rate * 2, true);
    wav.setUint16(32, 2, true); wav.setUint16(34, 16, true); put(36, 'data'); wav.setUint32(40, n * 2, true);
    for (let i = 0; i < rate * 0.1; i++) wav.setInt16(44 + (rate * 0.8 + i) * 2, Math.round(12000 * Math.sin((2 * Math.PI * 440 * i) / rate)), true);
    const decayAfter = async (room) => {
      const ctx = new OfflineAudioContext(2, rate * 2.5, rate);
      const mood = new MoodAudio(room, { createContext: () => ctx });
      await mood.loadMaterial(wav.buffer.slice(0), 'burst');
      const out = await ctx.startRendering();
      const x = out.getChannelData(0);
      const energy = (a, b) => { let s = 0; for (let i = Math.round(a * rate); i < Math.round(b * rate); i++) s += x[i] * x[i]; return s; };
      return { burst: energy(0.8, 0.9), tail: energy(1.0, 1.6) };
    };
    const wet = cloneRoom(COPPER_COAST);
    wet.bed.enabled = false;
    const dry = cloneRoom(wet);
    dry.space.wet = 0;
    return { room: await decayAfter(wet), dry: await decayAfter(dry) };
  });
  assert.ok(tails.room.burst > 0 && tails.dry.burst > 0, JSON.stringify(tails));
  const ratio = (t) => t.tail / t.burst;
  assert.ok(ratio(tails.room) > 100 * ratio(tails.dry) && ratio(tails.room) > 1e-3, `tail ratios ${JSON.stringify(tails)}`);
  await context.close();
});

test('a looped material settles at both ends of every handle: the end is no louder than the middle', async () => {
  const { page, context } = await open('/web/enter.html');
  const runs = await page.evaluate(async () => {
    const { renderRoom, materialWav, extremeRooms } = await import('/test/support/mood-render.js');
    const loop = materialWav({ seconds: 3 });
    const out = [];
    for (const room of await extremeRooms()) {
      const [b, w] = room.handles;
      for (const brightness of [b.min, b.max]) {
        for (const wind of [w.min, w.max]) {
          for (const route of ['place', 'ring']) {
            // 21 s: loop passes 4 (9–12 s) and 7 (18–21 s) compared whole.
            const r = await renderRoom(room, { seconds: 21, material: loop, handles: { brightness, wind }, route });
            const level = (from, to) => Math.sqrt(r.rms.slice(from, to).reduce((s, x) => s + x * x, 0) / (to - from));
            out.push({
              room: room.id, brightness, wind, route, middle: level(9, 12), end: level(18, 21),
              peakMiddle: Math.max(...r.peaks.slice(9, 12)), peakEnd: Math.max(...r.peaks.slice(18, 21)),
            });
          }
        }
      }
    }
    return out;
  });
  assert.equal(runs.length, 16);
  for (const r of runs) {
    const seen = JSON.stringify(r);
    assert.ok(r.middle > 1e-5, `the room sounds: ${seen}`);
    assert.ok(r.end <= r.middle * 1.01 && r.peakEnd <= r.peakMiddle * 1.01, `no louder at the end: ${seen}`);
    assert.ok(r.peakEnd < 1, `bounded: ${seen}`);
  }
  await context.close();
});

test('an impulse rings out once the material is released: every second quieter, then silence', async () => {
  const { page, context } = await open('/web/enter.html');
  const runs = await page.evaluate(async () => {
    const { renderRoom, materialWav, extremeRooms } = await import('/test/support/mood-render.js');
    const click = materialWav({ seconds: 4, at: 0.5, burst: 0.005, tone: false });
    const out = [];
    for (const room of await extremeRooms()) {
      for (const brightness of [room.handles[0].min, room.handles[0].max]) {
        const r = await renderRoom(room, { seconds: 12, material: click, handles: { brightness }, route: 'place' }, (mood, at) => {
          at(1.5, () => mood.stopMaterial());
        });
        out.push({ room: room.id, brightness, rms: r.rms });
      }
    }
    return out;
  });
  for (const r of runs) {
    const tail = r.rms.slice(2);
    const seen = JSON.stringify(r);
    assert.ok(r.rms[0] > 1e-4, `the click is heard: ${seen}`);
    for (let i = 1; i < tail.length; i++) assert.ok(tail[i] < tail[i - 1] || tail[i] === 0, `falling: ${seen}`);
    assert.ok(tail.at(-1) < r.rms[0] * 1e-4, `rung out: ${seen}`);
  }
  await context.close();
});

test('with the flag off every control is disabled and the page says so', async () => {
  const { page, context, errors } = await open('/web/mood.html');
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  const seen = await page.evaluate(() => ({
    enabled: [...document.querySelectorAll('button, input')].filter((el) => !el.disabled).map((el) => el.id || el.dataset.handle),
    text: document.getElementById('mood-status').textContent,
    colour: getComputedStyle(document.getElementById('mood-status')).color,
  }));
  assert.deepEqual(seen.enabled, []);
  assert.equal(seen.text, 'MOOD IS NOT PRINTED IN THIS BUILD');
  assert.equal(seen.colour, 'rgb(199, 126, 117)');
  assert.deepEqual(errors, []);
  await context.close();
});

test('with the flag on the room is shown with its handles and ENTER MOOD enters it', async () => {
  const { page, context, errors } = await open('/web/mood.html', { flag: true });
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.equal(await page.locator('#room-name').textContent(), 'COPPER COAST');
  assert.match(await page.locator('#room-fingerprint').textContent(), /^ROOM-[0-9A-F]{8}$/);
  assert.deepEqual(await page.locator('#mood-handles output').allTextContents(), ['56', '42']);
  await page.click('#mood-engage');
  await page.waitForFunction(() => document.getElementById('mood-status').textContent === 'IN THE ROOM');
  assert.equal(await page.locator('#mood-engage').textContent(), 'LEAVE SOUND');
  await page.locator('#mood-handles input').first().fill('0.8');
  assert.equal(await page.locator('#mood-handles output').first().textContent(), '80');
  await page.click('#mood-ring');
  assert.equal(await page.locator('#mood-status').textContent(), 'RING IT · INPUT THROUGH BODY AND SPACE');
  assert.deepEqual(errors, []);
  await context.close();
});

// Chooses `file` ({name, mimeType, buffer}) in the picker that clicking `selector` opens.
// Clicks an opener and answers its dialog with `file`. The page either opens the dialog or, when
// the browser cancelled it, says that nothing was chosen: then the click is made again.
async function choose(page, selector, file) {
  for (let tries = 0; tries < 3; tries++) {
    await page.evaluate(() => { window.__moodStatuses.length = 0; window.__moodChosen = false; });
    const chooser = page.nextChooser();
    await page.click(selector);
    const cancelled = page.waitForFunction(() => window.__moodChosen || window.__moodStatuses.some((t) => /^NO (SOUND|ROOM) CHOSEN$/.test(t)))
      .then(() => null);
    const got = await Promise.race([chooser, cancelled]);
    if (got) {
      await page.evaluate(() => { window.__moodChosen = true; });
      await cancelled;
      await got.setFiles(file);
      return;
    }
    page.dropChooserWait();
  }
  throw new Error(`${selector}: the browser cancelled its file dialog three times`);
}

const statusIs = (page, kind, pattern) => page.waitForFunction(([k, p]) => {
  const el = document.getElementById('mood-status');
  return el.dataset.kind === k && new RegExp(p).test(el.textContent);
}, [kind, pattern]);

// What the page shows and what the room does, side by side.
const seen = (page) => page.evaluate(async () => {
  const { mood } = await import('/web/src/rooms/mood-page.js');
  return {
    engaged: mood.engaged, material: mood.material ? mood.material.kind : null, name: mood.materialName,
    room: mood.room.id, button: document.getElementById('mood-engage').textContent,
    readout: document.getElementById('mood-material').textContent, bed: document.getElementById('mood-bed').textContent,
    bedLine: document.getElementById('mood-bed-label').textContent,
  };
});

test('a sound that cannot be decoded changes nothing; a replaced room keeps its silence and the readouts follow it', async () => {
  const { page, context, errors } = await open('/web/mood.html', { flag: true });
  await context.grantPermissions(['microphone']);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  const bad = { name: 'bad.wav', mimeType: 'audio/wav', buffer: Buffer.from('this is not a sound\n') };
  const wav = await page.evaluate(async () => {
    const { materialWav } = await import('/test/support/mood-render.js');
    return [...new Uint8Array(materialWav({ seconds: 1 }))];
  });
  const good = { name: 'good.wav', mimeType: 'audio/wav', buffer: Buffer.from(wav) };
  const room = (id) => ({ name: `${id}.room`, mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...COPPER_COAST_JSON, id, name: id })) });

  await choose(page, '#mood-open-sound', bad);
  await statusIs(page, 'error', 'DECODE');
  assert.deepEqual(await seen(page), {
    engaged: false, material: null, name: null, room: 'copper-coast', button: 'ENTER MOOD',
    readout: 'NO INPUT · BED OR SILENCE', bed: 'BED · PRESENT', bedLine: 'FRONT WIND',
  });

  await choose(page, '#mood-open-sound', good);
  await statusIs(page, 'ready', '^POURED IN · GOOD.WAV$');
  await choose(page, '#mood-open-sound', bad);
  await statusIs(page, 'error', 'DECODE');
  let now = await seen(page);
  assert.deepEqual([now.engaged, now.material, now.name, now.button, now.readout], [true, 'file', 'good.wav', 'LEAVE SOUND', 'good.wav · 1.0 S'], 'the sound playing plays on');

  await page.click('#mood-engage');
  assert.equal(await page.locator('#mood-status').textContent(), 'SILENCE · ROOM HELD');
  // LEAVE SOUND silences the room: the meter falls to nothing while the file still plays in it.
  await page.evaluate(async () => { window.__mood = (await import('/web/src/rooms/mood-page.js')).mood; });
  await page.waitForFunction(() => window.__mood.meter() < 0.005);
  await choose(page, '#mood-open-room', room('second'));
  await statusIs(page, 'ready', '^ENTERED · SECOND$');
  now = await seen(page);
  assert.deepEqual([now.engaged, now.material, now.room, now.button, now.readout], [false, 'file', 'second', 'ENTER MOOD', 'good.wav · 1.0 S'], 'the new room keeps the silence');
  const master = await page.evaluate(async () => (await import('/web/src/rooms/mood-page.js')).mood.graph.master.gain.value);
  assert.equal(master, 0);

  await page.click('#mood-live');
  await statusIs(page, 'ready', '^LIVE INPUT IN THE ROOM$');
  now = await seen(page);
  assert.deepEqual([now.engaged, now.material, now.readout, now.button], [true, 'live', 'LIVE INPUT', 'LEAVE SOUND']);
  await choose(page, '#mood-open-room', room('third'));
  await statusIs(page, 'ready', '^ENTERED · THIRD$');
  now = await seen(page);
  assert.deepEqual([now.engaged, now.material, now.readout, now.button], [true, null, 'NO INPUT · BED OR SILENCE', 'LEAVE SOUND'], 'the live input ended with the old room');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a bed that cannot be opened is shown as failed, not as present', async () => {
  const { page, context, errors } = await open('/web/mood.html', { flag: true });
  await page.route(/wind_trees\.(ogg|wav)$/, (route) => route.fulfill({ status: 404, body: 'gone' }));
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await page.click('#mood-engage');
  await statusIs(page, 'neutral', '^IN THE ROOM$');
  const now = await seen(page);
  assert.equal(now.engaged, true);
  assert.equal(now.bed, 'BED · FAILED');
  assert.match(now.bedLine, /^FRONT WIND · ./);
  assert.equal(await page.locator('#mood-bed-label').evaluate((el) => getComputedStyle(el).color), 'rgb(199, 126, 117)');
  assert.deepEqual(errors, []);
  await context.close();
});

for (const viewport of [{ width: 390, height: 844 }, { width: 1100, height: 660 }, { width: 1440, height: 900 }]) {
  test(`at ${viewport.width} × ${viewport.height} the header holds one line and nothing of the aperture overlaps`, async () => {
    const { page, context, errors } = await open('/web/mood.html', { flag: true });
    await page.setViewportSize(viewport);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const boxes = await page.evaluate(() => {
      const box = (sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, shown: r.width > 0 && r.height > 0 };
      };
      const lines = (sel) => {
        const el = document.querySelector(sel);
        const r = el.getBoundingClientRect();
        return r.height === 0 ? 0 : Math.round(r.height / parseFloat(getComputedStyle(el).lineHeight));
      };
      return {
        head: box('.mood-head'), headLines: ['.mood-bench', '.mood-mark', '.mood-claim'].map(lines),
        seed: box('.mood-fixed-a'), place: box('.mood-fixed-b'), canvas: box('#mood-canvas'), room: box('.mood-room'),
        scroll: document.scrollingElement.scrollWidth,
      };
    });
    const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    const seen = JSON.stringify(boxes);
    assert.equal(Math.round(boxes.head.bottom - boxes.head.top), 62, seen);
    assert.ok(boxes.headLines.every((n) => n <= 1), `one line each: ${seen}`);
    assert.ok(apart(boxes.seed, boxes.place), `the fixed labels apart: ${seen}`);
    for (const label of [boxes.seed, boxes.place]) assert.ok(apart(label, boxes.room), `label clear of the name: ${seen}`);
    assert.ok(boxes.canvas.shown && apart(boxes.canvas, boxes.room), `the drawing clear of the words: ${seen}`);
    assert.ok(boxes.scroll <= viewport.width, `no sideways scroll: ${seen}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('on a phone the figure\'s note keeps to a few lines and says to tap, and long room words stay inside the viewport', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  context.setDefaultTimeout(120000);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.addInitScript(() => {
    window.__ULMA_FEATURES__ = { mood: true };
    // The lens's texts of the figure, as drawn.
    window.__drawn = [];
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function fillText(text, x, y, ...rest) {
      if (this.canvas.id === 'mood-canvas') window.__drawn.push({ text: String(text), y });
      return fill.call(this, text, x, y, ...rest);
    };
  });
  await watchDialogs(page);
  await page.goto(`${server.origin}/web/mood.html`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  // The note of one drawn frame: the lines drawn since the figure's form was last shown.
  const note = async () => {
    await page.evaluate(() => { window.__drawn.length = 0; });
    await page.waitForFunction(() => window.__drawn.some((d) => d.text.includes('GENERATED') || d.text.includes('RECEIVING') || d.text.includes('ABSENT')));
    return page.evaluate(() => window.__drawn.slice());
  };
  await page.waitForFunction(() => window.__drawn.some((d) => d.text.includes('GENERATED')));
  const lines = await note();
  const all = lines.map((d) => d.text).join(' ');
  assert.ok(!all.includes('press 8'), all);
  // The note wraps by words, so its words are found line by line.
  for (const words of ['tap the', 'figure to alternate']) assert.ok(lines.some((d) => d.text.includes(words)), all);
  const perFrame = new Set(lines.filter((d) => !d.text.includes('SPECIMEN')).map((d) => d.y)).size;
  assert.ok(perFrame <= 4, `${perFrame} lines: ${all}`);

  const long = 'A'.repeat(80);
  const file = { name: 'long.room', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...COPPER_COAST_JSON, id: 'long', name: long, intention: `${long}${long}` })) };
  await choose(page, '#mood-open-room', file);
  await statusIs(page, 'ready', `^ENTERED · ${long}$`);
  const boxes = await page.evaluate(() => ({
    scroll: document.scrollingElement.scrollWidth,
    right: ['room-name', 'room-intention', 'mood-status'].map((id) => [id, Math.round(document.getElementById(id).getBoundingClientRect().right)]),
  }));
  assert.ok(boxes.scroll <= 390, JSON.stringify(boxes));
  for (const [id, right] of boxes.right) assert.ok(right <= 390, `${id} ends at ${right}`);
  assert.deepEqual(errors, []);
  await context.close();
});

for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
  test(`at ${viewport.width} × ${viewport.height} a handle label without breaks wraps, and its slider and readout stay on screen`, async () => {
    const { page, context, errors } = await open('/web/mood.html', { flag: true });
    await page.setViewportSize(viewport);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const label = 'EXTRAORDINARILYLONGHANDLELABELWITHOUTANYBREAKS';
    const handles = COPPER_COAST_JSON.handles.map((h, i) => (i === 0 ? { ...h, label } : h));
    await choose(page, '#mood-open-room', { name: 'long.room', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ ...COPPER_COAST_JSON, id: 'long-handle', handles })) });
    await statusIs(page, 'ready', '^ENTERED · ');
    const seen = await page.evaluate(() => ({
      scroll: document.scrollingElement.scrollWidth,
      rows: [...document.querySelectorAll('#mood-handles .mood-row')].map((row) => Object.fromEntries(['span', 'input', 'output'].map((sel) => {
        const r = row.querySelector(sel).getBoundingClientRect();
        return [sel, { left: Math.round(r.left), right: Math.round(r.right), width: Math.round(r.width) }];
      }))),
    }));
    const text = JSON.stringify(seen);
    assert.equal(await page.locator('#mood-handles .mood-row span').first().textContent(), label);
    assert.ok(seen.scroll <= viewport.width, `no sideways scroll: ${text}`);
    for (const row of seen.rows) {
      for (const part of Object.values(row)) assert.ok(part.left >= 0 && part.right <= viewport.width, text);
      assert.ok(row.input.width >= 120, `a slider a finger can move: ${text}`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('OPEN .ROOM reads at most 1 MiB: a larger browser file is refused unread, a larger host file by the host, each with the size in its line', async () => {
  const padded = (bytes) => {
    const text = JSON.stringify({ ...COPPER_COAST_JSON, id: 'big', name: 'big' });
    return Buffer.from(text + ' '.repeat(bytes - Buffer.byteLength(text)));
  };
  const { page, context, errors } = await open('/web/mood.html', { flag: true });
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await choose(page, '#mood-open-room', { name: 'big.room', mimeType: 'application/json', buffer: padded(1048576 + 1) });
  await statusIs(page, 'error', '^FILE IS 1.1 MB; A ROOM MAY BE AT MOST 1 MB$');
  await choose(page, '#mood-open-room', { name: 'big.room', mimeType: 'application/json', buffer: padded(1048576) });
  await statusIs(page, 'ready', '^ENTERED · BIG$');
  await context.close();

  // Over the fake desktop host: the path's read names the cap, and the host's refusal is the line.
  const { installFakeHost } = await import('../support/fake-host.js');
  const desk = await open('/web/enter.html');
  const path = '/home/operator/Documents/ULMA/Room Prints/far.room';
  await installFakeHost(desk.context, { files: { [path]: padded(3 * 1048576).toString() }, openDialog: [path], granted: [path] });
  await desk.page.addInitScript(() => { window.__ULMA_FEATURES__ = { mood: true }; });
  await desk.page.goto(`${server.origin}/web/mood.html`);
  await desk.page.waitForFunction(() => document.body.dataset.ready === 'true');
  await desk.page.click('#mood-open-room');
  await statusIs(desk.page, 'error', '^FILE IS 3 MB; A ROOM MAY BE AT MOST 1 MB$');
  const read = await desk.page.evaluate(() => window.__ULMA_FAKE_HOST__.calls.find(([c]) => c === 'read_text_document'));
  assert.equal(read[1].limit, 1048576);
  assert.deepEqual([...errors, ...desk.errors], []);
  await desk.context.close();
});
