// The console in the real ULMA Studio window under Xvfb, at the window's default size and at its
// minimum: all six blocks are drawn whole, each with its value, and a drawer opens by click.
// Positions are measured on the same page in Chromium at the same sizes; the window is read
// from its pixels, and a screenshot of each state is kept for a person to look at.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO_ROOT } from '../support/static-server.js';
import { missingTools, until as waitUntil, startDisplay, startBus } from '../support/desktop-session.js';
import { launchBrowser } from '../support/browser.js';

const BUILD = process.env.ULMA_BUILD || path.join(REPO_ROOT, 'build');
const STUDIO = path.join(BUILD, 'host', 'ulma-studio');
const SHOTS = process.env.ULMA_SHOTS || os.tmpdir();
const AMBER = [196, 160, 106];
const RULE = [43, 39, 51];
const IVORY_DIM = [163, 158, 145];
const SIZES = Object.freeze([[1440, 900], [1100, 660]]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const SKIP = missingTools(STUDIO, ['Xvfb', 'xdotool', 'import', 'dbus-daemon']);

const until = (what, fn, timeout = 30000, every = 250) => waitUntil(what, fn, timeout, every);

// The console's rectangles in Chromium at each size, closed and with the PULSE drawer open.
async function measure() {
  const browser = await launchBrowser();
  const out = {};
  try {
    for (const [width, height] of SIZES) {
      const { page, context } = await browser.open(null, { viewport: { width, height } });
      await page.goto(`${browser.origin}/web/index.html?path=create`);
      await page.waitForFunction(() => window.__rarareviBooted === true && window.ULMA && window.ULMA.spine);
      const rects = await page.evaluate(() => {
        const r = (el) => {
          const b = el.getBoundingClientRect();
          return { x: b.x, y: b.y, w: b.width, h: b.height };
        };
        return {
          blocks: [...document.querySelectorAll('.spine-block')].map((b) => ({ key: b.querySelector('.spine-key').textContent, rect: r(b), value: r(b.querySelector('.spine-value')) })),
          pulse: r(document.getElementById('spine-pulse')),
          lens: r(document.querySelector('#lens-list .lens-item.active')),
        };
      });
      await page.click('#spine-pulse');
      rects.drawer = await page.locator('#pulse-drawer').evaluate((el) => {
        const b = el.getBoundingClientRect();
        return { x: b.x, y: b.y, w: b.width, h: b.height };
      });
      await context.close();
      if (width === 1440) {
        const first = await browser.open('/web/index.html');
        const choice = first.page.locator('#pathway-threshold button[data-path="create"]');
        await choice.waitFor({ state: 'visible' });
        const rectOf = (el) => {
          const b = el.getBoundingClientRect();
          return { x: b.x, y: b.y, w: b.width, h: b.height };
        };
        rects.create = await choice.evaluate(rectOf);
        // The first choice holds the focus: its amber outline says the threshold is up.
        rects.threshold = await first.page.locator('#pathway-threshold button.pathway-choice').first().evaluate(rectOf);
        await first.context.close();
      }
      out[width] = rects;
    }
    return out;
  } finally {
    await browser.close();
  }
}

let X = null;
let bus = null;
let layout = null;
const x11 = (cmd, args, options = {}) => execFileSync(cmd, args, { ...options, env: { ...process.env, DISPLAY: X.display } });

class Window {
  constructor(id) {
    this.id = id;
    this.locate();
  }

  locate() {
    const geo = x11('xdotool', ['getwindowgeometry', '--shell', this.id], { encoding: 'utf8' });
    const num = (k) => Number(new RegExp(`${k}=(\\d+)`).exec(geo)[1]);
    this.origin = { x: num('X'), y: num('Y') };
    this.size = { w: num('WIDTH'), h: num('HEIGHT') };
  }

  // Pixels of a page rectangle (grown by pad) within `tolerance` of a colour.
  near(rect, color, pad = 0, tolerance = 45) {
    const x = Math.round(this.origin.x + rect.x - pad);
    const y = Math.round(this.origin.y + rect.y - pad);
    const w = Math.max(1, Math.round(rect.w + 2 * pad));
    const h = Math.max(1, Math.round(rect.h + 2 * pad));
    const text = x11('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 64 << 20 });
    let count = 0;
    for (const m of text.matchAll(/\((\d+),(\d+),(\d+)/g)) {
      if (Math.hypot(m[1] - color[0], m[2] - color[1], m[3] - color[2]) < tolerance) count += 1;
    }
    return count;
  }

  click(rect) {
    const x = Math.round(this.origin.x + rect.x + rect.w / 2);
    const y = Math.round(this.origin.y + rect.y + rect.h / 2);
    x11('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
  }

  shot(name) {
    const file = path.join(SHOTS, name);
    x11('import', ['-window', 'root', '-crop', `${this.size.w}x${this.size.h}+${this.origin.x}+${this.origin.y}`, file]);
    return file;
  }
}

before(async () => {
  if (SKIP) return;
  layout = await measure();
  X = await startDisplay();
  bus = await startBus();
});
after(() => {
  if (bus) bus.stop();
  if (X) X.stop();
});

// The console as drawn: the boxes found along one pixel row through the blocks' top edge area
// (runs of the rule colour are their left and right borders), and whether each holds a value.
function consoleBoxes(win, rects) {
  const first = rects.blocks[0];
  const y = Math.round(win.origin.y + first.rect.y + 3);
  const text = x11('import', ['-window', 'root', '-crop', `${win.size.w}x1+${win.origin.x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8', maxBuffer: 16 << 20 });
  const edges = [];
  let inRun = false;
  for (const m of text.matchAll(/^(\d+),0: \((\d+),(\d+),(\d+)/gm)) {
    const rule = Math.hypot(m[2] - RULE[0], m[3] - RULE[1], m[4] - RULE[2]) < 12;
    if (rule && !inRun) edges.push(Number(m[1]));
    inRun = rule;
  }
  const boxes = [];
  for (let i = 0; i + 1 < edges.length; i += 2) boxes.push({ x: edges[i], w: edges[i + 1] - edges[i] + 1 });
  const value = first.value;
  return boxes.map((b) => ({ ...b, ink: win.near({ x: b.x + 2, y: value.y, w: b.w - 4, h: value.h }, IVORY_DIM, 0, 60) }));
}

// Six blocks and the PLAY key, side by side, whole, inside the window, each with its value drawn.
function wholeConsole(win, rects) {
  const boxes = consoleBoxes(win, rects);
  const problems = [];
  if (boxes.length !== rects.blocks.length + 1) problems.push(`${boxes.length} boxes: ${JSON.stringify(boxes)}`);
  const last = boxes.at(-1);
  if (last && last.x + last.w > win.size.w - 10) problems.push(`the last box ends at ${last.x + last.w} of ${win.size.w}`);
  for (const [i, b] of boxes.entries()) if (b.ink < 5) problems.push(`box ${i} has no value drawn`);
  return problems;
}

test('the console at 1440 × 900 and at the 1100 × 660 minimum: six whole blocks, and a drawer opens by click', { skip: SKIP, timeout: 180000 }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-spine-'));
  const child = spawn(STUDIO, [], {
    env: {
      ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: path.join(home, '.cache'), DBUS_SESSION_BUS_ADDRESS: bus.address, DISPLAY: X.display,
      WEBKIT_DISABLE_DMABUF_RENDERER: '1', NO_AT_BRIDGE: '1', LIBGL_ALWAYS_SOFTWARE: '1',
    },
    cwd: home,
    stdio: ['ignore', 'ignore', 'ignore'],
  });
  let win = null;
  try {
    const id = await until('the window', () => {
      try {
        return x11('xdotool', ['search', '--onlyvisible', '--name', '^ULMA Studio$'], { encoding: 'utf8' }).trim().split('\n')[0];
      } catch { return null; }
    });
    win = new Window(id);
    assert.deepEqual(win.size, { w: 1440, h: 900 });
    const big = layout[1440];
    // First run: answer the pathway threshold, then wait for the lit lens of the instrument.
    await until('the pathway threshold', () => win.near(big.threshold, AMBER, 3) > 20 || win.near(big.lens, AMBER) > 10);
    if (win.near(big.lens, AMBER) <= 10) win.click(big.create);
    await until('the instrument', () => win.near(big.lens, AMBER) > 10);
    await until('the console at 1440 × 900', () => wholeConsole(win, big).length === 0).catch(() => {
      assert.deepEqual(wholeConsole(win, big), []);
    });
    win.shot('ulma-spine-1440.png');
    win.click(big.pulse);
    await until('the PULSE drawer', () => win.near(big.drawer, AMBER, 8, 30) > big.drawer.w);
    win.shot('ulma-spine-1440-pulse.png');
    win.click(big.lens);
    await until('the drawer closed by a press outside', () => win.near(big.drawer, AMBER, 8, 30) < big.drawer.w / 4);

    x11('xdotool', ['windowsize', id, '1100', '660']);
    await until('the window at its minimum', () => {
      win.locate();
      return win.size.w === 1100 && win.size.h === 660;
    });
    const small = layout[1100];
    await until('the console at 1100 × 660', () => wholeConsole(win, small).length === 0).catch(() => {
      assert.deepEqual(wholeConsole(win, small), []);
    });
    win.shot('ulma-spine-1100.png');
    win.click(small.pulse);
    await until('the PULSE drawer at 1100 × 660', () => win.near(small.drawer, AMBER, 8, 30) > small.drawer.w);
    assert.ok(small.drawer.x + small.drawer.w <= 1100, 'the drawer stays inside the window');
    win.shot('ulma-spine-1100-pulse.png');
  } catch (error) {
    if (win) win.shot('ulma-spine-failure.png');
    throw error;
  } finally {
    child.kill('SIGKILL');
    await sleep(300);
    fs.rmSync(home, { recursive: true, force: true });
  }
});
