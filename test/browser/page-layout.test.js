// The look of the instrument page at the window's default and minimum sizes.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from '../support/browser.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

for (const [width, height] of [[1440, 900], [1100, 660]]) {
  test(`at ${width} × ${height} nothing is cut off, no type is above 28 px, corners are square`, async () => {
    const { page, errors } = await browser.open('/web/index.html?path=create', { viewport: { width, height } });
    await page.waitForFunction(() => window.__rarareviBooted === true);
    await page.keyboard.press('4');
    await page.screenshot({ path: `${process.env.ULMA_SHOTS || '/tmp'}/ulma-page-${width}x${height}.png` });
    const report = await page.evaluate(() => {
      const visible = (el) => {
        const r = el.getBoundingClientRect();
        const s = getComputedStyle(el);
        return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none';
      };
      let maxType = 0;
      let round = [];
      let bold = [];
      const outside = [];
      for (const el of document.querySelectorAll('body *')) {
        if (!visible(el) || el.closest('#pathway-threshold')) continue;
        const s = getComputedStyle(el);
        const hasText = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
        if (hasText) maxType = Math.max(maxType, parseFloat(s.fontSize));
        if (hasText && Number(s.fontWeight) > 500) bold.push(el.id || el.className);
        if (parseFloat(s.borderTopLeftRadius) > 0 && !el.classList.contains('truth-chip')) round.push(el.id || el.className);
        const r = el.getBoundingClientRect();
        if (r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) {
          if (!el.closest('.lens-list, .control-rail')) outside.push(el.id || el.className);
        }
      }
      const blocks = [...document.querySelectorAll('.spine-block')].map((b) => b.getBoundingClientRect().right);
      return {
        maxType, round, bold, outside,
        scroll: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        blocksFit: blocks.every((x) => x <= innerWidth),
        font: getComputedStyle(document.body).fontFamily,
      };
    });
    assert.ok(report.maxType <= 28, `largest type ${report.maxType}`);
    assert.deepEqual(report.round, []);
    assert.deepEqual(report.bold, []);
    assert.deepEqual(report.outside, []);
    assert.equal(report.scroll, 0);
    assert.equal(report.blocksFit, true);
    assert.match(report.font, /^"IBM Plex Mono"/);
    assert.deepEqual(errors.map(String), []);
  });
}

test('a resize relays the aperture and keeps drawing', async () => {
  const { page } = await browser.open('/web/index.html?path=create', { viewport: { width: 1440, height: 900 } });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const size = () => page.evaluate(() => {
    const c = document.getElementById('aperture');
    const box = c.getBoundingClientRect();
    return { w: c.width, h: c.height, bw: Math.round(box.width), bh: Math.round(box.height), frame: window.ULMA.frame };
  });
  const a = await size();
  assert.deepEqual([a.w, a.h], [a.bw, a.bh]);
  await page.setViewportSize({ width: 1100, height: 660 });
  // The canvas follows its box on a later frame: wait for that state, not for a span of time.
  await page.waitForFunction(([w, f]) => {
    const c = document.getElementById('aperture');
    const box = c.getBoundingClientRect();
    return c.width < w && c.width === Math.round(box.width) && c.height === Math.round(box.height) && window.ULMA.frame > f;
  }, [a.w, a.frame], { timeout: 60000 });
  const b = await size();
  assert.deepEqual([b.w, b.h], [b.bw, b.bh]);
  assert.ok(b.w < a.w && b.h < a.h);
  assert.ok(b.frame > a.frame);
});

test('sizes of the style sheet: console, boot plate, narrow lens rail, truth footer', async () => {
  for (const [width, height, rail] of [[1440, 900, 168], [1200, 700, 168], [1100, 660, 128]]) {
    const { page } = await browser.open('/web/index.html?path=create', { viewport: { width, height } });
    await page.waitForFunction(() => window.__rarareviBooted === true);
    const m = await page.evaluate(() => {
      const box = (el) => el.getBoundingClientRect();
      const mark = document.createElement('div');
      mark.className = 'boot-wordmark';
      document.body.appendChild(mark);
      const footer = document.querySelector('.truth-footer');
      return {
        spine: box(document.getElementById('spine')).height,
        clipped: [...document.querySelectorAll('.spine-block')].filter((b) => b.scrollHeight > b.clientHeight).map((b) => b.id),
        wordmark: getComputedStyle(mark).fontSize,
        rail: box(document.getElementById('lens-rail')).width,
        footerUp: footer.hidden ? null : box(document.getElementById('aperture-frame')).bottom - box(footer).bottom,
        footerClear: footer.hidden ? null : box(document.getElementById('lens-caption')).top - box(footer).bottom,
      };
    });
    assert.equal(m.spine, 58, `console at ${width}`);
    assert.deepEqual(m.clipped, [], 'every console block shows its key and value whole');
    assert.equal(m.wordmark, '22px');
    assert.equal(m.rail, rail, `lens rail at ${width}`);
    if (width === 1440) {
      // Over FIELD's caption of three lines (its observe-only chip under the measure), just
      // clear of it; over CONSOLE's caption of two lines, 52 px up.
      assert.ok(m.footerClear >= 2 && m.footerClear <= 4, `truth footer clear of FIELD's caption by ${m.footerClear}`);
      assert.ok(m.footerUp > 52, `truth footer under FIELD ${m.footerUp}`);
      const shaping = await page.evaluate(() => {
        window.ULMA.setLens(8);
        const frame = document.getElementById('aperture-frame').getBoundingClientRect();
        return frame.bottom - document.querySelector('.truth-footer').getBoundingClientRect().bottom;
      });
      assert.equal(shaping, 52, `truth footer under CONSOLE ${shaping}`);
    }
    await page.context().close();
  }
});

test('the status line never takes the clicks of what it covers; its actions still click', async () => {
  const { page } = await browser.open('/web/index.html?path=create', { viewport: { width: 1440, height: 900 } });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(() => {
    const el = document.getElementById('desktop-status');
    el.textContent = 'FILED AS A VERY LONG NAME THAT TAKES THE WHOLE WIDTH — THE NAME WAS ALREADY IN USE';
    const act = document.createElement('button');
    act.className = 'ds-action';
    act.textContent = 'SHOW IN FOLDER';
    act.addEventListener('click', () => { window.__acted = true; });
    el.appendChild(act);
    el.hidden = false;
  });
  const depth = await page.evaluate(() => {
    const d = document.getElementById('instrument-depth').getBoundingClientRect();
    const s = document.getElementById('desktop-status').getBoundingClientRect();
    return d.left < s.right && s.left < d.right && d.top < s.bottom && s.top < d.bottom;
  });
  assert.equal(depth, true, 'the line lies over the INSTRUMENT button');
  await page.click('#instrument-depth', { timeout: 5000 });
  assert.equal(await page.evaluate(() => document.body.classList.contains('instrument')), true);
  await page.click('.ds-action', { timeout: 5000 });
  assert.equal(await page.evaluate(() => window.__acted), true);
});

test('at 1100 × 660 the page bar tooltips stay inside the window; OBSERVE\'s bar keeps its buttons still and its mark counter to GUIDE', async () => {
  const { page, errors } = await browser.open('/web/index.html?path=guide&session=cf-orage', { viewport: { width: 1100, height: 660 } });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#field-ready-open');
  for (const tab of await page.locator('.bench-page').all()) {
    await tab.hover();
    const tip = await page.evaluate(() => {
      const t = document.querySelector('.page-tip');
      const r = t.getBoundingClientRect();
      return { hidden: t.hidden, text: t.textContent, left: r.left, right: r.right, top: r.top, bottom: r.bottom, w: innerWidth, h: innerHeight };
    });
    assert.equal(tip.hidden, false);
    assert.ok(tip.text.length > 0);
    assert.ok(tip.left >= 0 && tip.right <= tip.w && tip.top >= 0 && tip.bottom <= tip.h, JSON.stringify(tip));
  }
  await page.click('#enter-chamber');
  await page.locator('#chamber-bar').waitFor({ state: 'visible' });
  const boxes = () => page.evaluate(() => [...document.querySelectorAll('#chamber-bar button')].filter((b) => !b.hidden)
    .map((b) => { const r = b.getBoundingClientRect(); return [b.id, Math.round(r.left), Math.round(r.width)]; }));
  const count = () => page.evaluate(() => {
    const c = document.getElementById('chamber-mark-count');
    const r = c.getBoundingClientRect();
    return { shown: getComputedStyle(c).display !== 'none' && r.width > 0, lines: Math.round(r.height / parseFloat(getComputedStyle(c).lineHeight)) };
  });
  const before = await boxes();
  assert.deepEqual(await count(), { shown: true, lines: 1 });
  await page.click('#chamber-engage');
  await page.waitForFunction(() => document.getElementById('chamber-engage').textContent === 'END SESSION');
  await page.evaluate(() => { document.getElementById('chamber-mark-count').textContent = 'MARKS THIS SESSION · 01'; });
  assert.deepEqual(await boxes(), before, 'the labels changed, the buttons did not move');
  assert.deepEqual(await count(), { shown: true, lines: 1 });
  await page.evaluate(() => { document.body.dataset.pathway = 'create'; });
  assert.equal((await count()).shown, false, 'the counter belongs to GUIDE');
  assert.deepEqual(errors.map(String), []);
});

test('the page names its own icon, the instrument\'s mark, and never asks for /favicon.ico', async () => {
  const { page, context } = await browser.open(null);
  const asked = [];
  page.on('request', (r) => asked.push(new URL(r.url()).pathname));
  await page.goto(`${browser.origin}/web/index.html?path=create`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  const href = await page.evaluate(() => document.querySelector('link[rel="icon"]').href);
  const icon = await page.request.get(href);
  assert.equal(icon.status(), 200);
  assert.deepEqual([...(await icon.body()).subarray(1, 4)].map((c) => String.fromCharCode(c)).join(''), 'PNG');
  assert.deepEqual(asked.filter((p) => p.endsWith('/favicon.ico')), []);
  await context.close();
});

// The line lies in the section's flow (no control is ever under it, bench-input-layout); what
// ARM writes is brought into sight beside it, wherever ARM was when it was pressed.
test('at 1100 × 660 what ARM writes in the INPUT section is in sight with ARM, wherever ARM was pressed', async () => {
  const { page, context } = await browser.open('/web/index.html?path=create', { viewport: { width: 1100, height: 660 } });
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.evaluate(() => {
    const section = [...document.querySelectorAll('.bench-section')].find((s) => s.querySelector('.bench-input-status'));
    document.querySelector(`.bench-page[data-page="${section.dataset.page}"]`).click();
  });
  const seen = [];
  for (const block of ['start', 'center', 'end']) {
    const before = await page.evaluate((b) => {
      const section = [...document.querySelectorAll('.bench-section')].find((s) => s.querySelector('.bench-input-status'));
      const arm = [...section.querySelectorAll('button')].find((x) => /^(DIS)?ARM$/.test(x.textContent.trim()));
      arm.scrollIntoView({ block: b });
      return section.querySelector('.bench-input-status').textContent;
    }, block);
    await page.locator('#controls button', { hasText: /^(DIS)?ARM$/ }).click();
    await page.waitForFunction((t) => {
      const now = document.querySelector('.bench-input-status').textContent;
      return now !== t && !now.startsWith('REQUESTING');
    }, before);
    seen.push(await page.evaluate((b) => {
      const rail = document.getElementById('control-rail').getBoundingClientRect();
      const tabs = document.querySelector('#controls .bench-pages').getBoundingClientRect();
      const status = document.querySelector('.bench-input-status');
      const s = status.getBoundingClientRect();
      const firstLine = parseFloat(getComputedStyle(status).lineHeight) || 12;
      const arm = [...document.querySelectorAll('#controls button')].find((x) => /^(DIS)?ARM$/.test(x.textContent.trim())).getBoundingClientRect();
      return {
        block: b, text: status.textContent,
        line: s.top >= rail.top - 0.5 && s.top + firstLine + 5 <= rail.bottom + 0.5,
        arm: arm.top >= tabs.bottom - 0.5 && arm.bottom <= rail.bottom + 0.5,
      };
    }, block));
  }
  for (const s of seen) {
    assert.ok(s.text.length > 0, `ARM at the rail's ${s.block} wrote its line`);
    assert.equal(s.line, true, `ARM at the rail's ${s.block}: its line is out of sight (${s.text})`);
    assert.equal(s.arm, true, `ARM at the rail's ${s.block}: ARM itself was scrolled away`);
  }
  await context.close();
});

test('every lens caption keeps its name line, its measure line and the observe-only chip apart', async () => {
  for (const [width, height] of [[1440, 900], [1100, 660]]) {
    const { page, context } = await browser.open('/web/index.html?path=create', { viewport: { width, height } });
    await page.waitForFunction(() => window.__rarareviBooted === true);
    const gaps = await page.evaluate(() => [0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12].map((i) => {
      window.ULMA.setLens(i);
      const rect = (id) => document.getElementById(id).getBoundingClientRect();
      const round = (x) => Math.round(x * 10) / 10;
      const chip = document.getElementById('lens-caption-observed');
      return [window.ULMA.lenses[i].id, round(rect('lens-caption-measure').top - rect('lens-caption-name').bottom),
        chip.hidden ? null : round(rect('lens-caption-observed').top - rect('lens-caption-measure').bottom)];
    }));
    for (const [id, gap, chip] of gaps) {
      assert.ok(gap >= 3 && gap <= 7, `${width}: ${id} measure line ${gap} px below the name line`);
      if (chip !== null) assert.ok(chip >= 2 && chip <= 7, `${width}: ${id} observe-only chip ${chip} px below the measure line`);
    }
    await context.close();
  }
});

test('the masthead readouts are centred on the masthead, and the observe-only chip follows the measure line', async () => {
  for (const [width, height] of [[1100, 660], [1280, 720], [1920, 1080]]) {
    const { page, context } = await browser.open('/web/index.html?path=create', { viewport: { width, height } });
    await page.waitForFunction(() => window.__rarareviBooted === true);
    await page.evaluate(() => document.fonts.ready);
    const seen = await page.evaluate(() => {
      const box = (el) => el.getBoundingClientRect();
      const r = box(document.querySelector('.readouts'));
      const m = box(document.getElementById('masthead'));
      window.ULMA.setLens(0);
      return {
        off: Math.abs((r.left + r.right) / 2 - (m.left + m.right) / 2),
        chipBelow: box(document.getElementById('lens-caption-observed')).top - box(document.getElementById('lens-caption-measure')).bottom,
      };
    });
    assert.ok(seen.off <= 1, `${width}: the readouts are ${seen.off} px off the masthead's centre`);
    assert.ok(seen.chipBelow >= 0, `${width}: the chip stands ${-seen.chipBelow} px into or above the measure line`);
    await context.close();
  }
});
