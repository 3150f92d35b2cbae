// Per-lens render cost of one frame at 1440 × 900 (device pixel ratio 1 and 2) over 300 frames,
// in Chromium and in WebKitGTK (the desktop window's engine, through its MiniBrowser under
// Xvfb), and the whole frame loop of the instrument page while engaged, in Chromium.
// "flushed" adds a one-pixel read after each frame, which makes the canvas finish drawing.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { launchBrowser } from '../test/support/browser.js';
import { REPO_ROOT } from '../test/support/static-server.js';

const LENSES = [['field', 'FIELD'], ['topology', 'TOPOLOGY'], ['orbital', 'ORBITAL'], ['cymatics', 'CYMATICS']];
const FRAMES = 300;
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const row = (cells) => `| ${cells.join(' | ')} |`;

// Runs in the page: every lens, at each ratio, for `frames` frames after 30 of warm-up.
async function measureLenses({ lenses, frames, dprs }) {
  const voices = [
    { on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
    { on: true, freq: 272.2, wave: 'sine', level: 0.14 },
    { on: true, freq: 220, wave: 'harmonic', level: 0.2 }, { on: true, freq: 330, wave: 'harmonic', level: 0.2 },
  ];
  const out = [];
  for (const dpr of dprs) {
    for (const [file, name] of lenses) {
      const lens = (await import(`/web/src/lenses/${file}.js`))[name];
      const c = document.createElement('canvas');
      c.width = 1440 * dpr;
      c.height = 900 * dpr;
      const ctx = c.getContext('2d');
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      lens.init();
      const js = [];
      const flushed = [];
      for (let f = 0; f < frames + 30; f++) {
        const state = {
          t: 10 + f / 60, dt: 1 / 60, amp: 0.6, breath: { value: 0.5 + 0.5 * Math.sin(f / 40) }, voices,
          engaged: true, pokes: [{ x: 500, y: 400, age: (f % 150) / 60 }],
        };
        const t0 = performance.now();
        lens.render(ctx, 1440, 900, state);
        const t1 = performance.now();
        ctx.getImageData(0, 0, 1, 1);
        const t2 = performance.now();
        if (f >= 30) {
          js.push(t1 - t0);
          flushed.push(t2 - t0);
        }
      }
      out.push({ name, dpr, js, flushed });
    }
  }
  return out;
}

function printLensTable(title, results) {
  console.log(title);
  console.log(row(['lens', 'DPR', 'median', 'p95', 'median flushed', 'p95 flushed']));
  console.log(row(['---', '---', '---', '---', '---', '---']));
  for (const r of results) {
    console.log(row([r.name, r.dpr, pct(r.js, 0.5).toFixed(2), pct(r.js, 0.95).toFixed(2), pct(r.flushed, 0.5).toFixed(2), pct(r.flushed, 0.95).toFixed(2)]));
  }
  console.log('');
}

async function chromiumLenses(browser) {
  const { page, context } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await page.goto(`${browser.origin}/test/browser/`);
  const results = await page.evaluate(measureLenses, { lenses: LENSES, frames: FRAMES, dprs: [1, 2] });
  await context.close();
  return results;
}

async function chromiumLoop(browser) {
  const { page, context } = await browser.open(null, { viewport: { width: 1440, height: 900 } });
  await context.addInitScript(() => {
    localStorage.setItem('ulma.pathway.v1', 'create');
    const raf = window.requestAnimationFrame.bind(window);
    window.__loopTimes = [];
    window.requestAnimationFrame = (fn) => raf((t) => {
      const t0 = performance.now();
      fn(t);
      window.__loopTimes.push(performance.now() - t0);
    });
  });
  await page.goto(`${browser.origin}/web/index.html`);
  await page.waitForFunction(() => window.__rarareviBooted === true);
  await page.click('#engage');
  const result = {};
  for (const key of ['1', '2', '3', '4']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(1200);
    await page.evaluate(() => { window.__loopTimes.length = 0; });
    await page.waitForFunction((n) => window.__loopTimes.length >= n, FRAMES, { timeout: 60000 });
    result[key] = await page.evaluate(() => window.__loopTimes.slice());
  }
  await context.close();
  return result;
}

// WebKitGTK: a page of our own server runs the same measurement and posts the result back.
function webkitLenses() {
  if (!fs.existsSync(MINIBROWSER)) return Promise.resolve(null);
  return new Promise((resolve) => {
    let child = null;
    const page = `<!doctype html><meta charset="utf-8"><script type="module">
      const measure = ${measureLenses.toString()};
      measure(${JSON.stringify({ lenses: LENSES, frames: FRAMES, dprs: [1, 2] })})
        .then((r) => fetch('/__bench/result', { method: 'POST', body: JSON.stringify(r) }))
        .catch((e) => fetch('/__bench/result', { method: 'POST', body: JSON.stringify({ error: String(e) }) }));
    </script>`;
    const server = http.createServer((req, res) => {
      const url = new URL(req.url, 'http://x');
      if (url.pathname === '/__bench/page.html') {
        res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(page);
        return;
      }
      if (url.pathname === '/__bench/result' && req.method === 'POST') {
        let body = '';
        req.on('data', (d) => { body += d; });
        req.on('end', () => {
          res.writeHead(204).end();
          finish(JSON.parse(body));
        });
        return;
      }
      const file = path.join(REPO_ROOT, path.normalize(decodeURIComponent(url.pathname)));
      if (!file.startsWith(REPO_ROOT) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'content-type': file.endsWith('.js') ? 'text/javascript' : 'application/octet-stream' });
      fs.createReadStream(file).pipe(res);
    });
    const timer = setTimeout(() => finish({ error: 'no result within 240 s' }), 240000);
    function finish(result) {
      clearTimeout(timer);
      if (child && child.exitCode === null) {
        try { process.kill(-child.pid, 'SIGTERM'); } catch {}
      }
      server.close();
      resolve(result);
    }
    server.listen(0, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}/__bench/page.html`;
      child = spawn(path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), [MINIBROWSER, url], { stdio: 'ignore', detached: true });
      child.on('exit', () => setTimeout(() => finish({ error: 'MiniBrowser ended before a result' }), 200));
    });
  });
}

const browser = await launchBrowser();
try {
  printLensTable('Lens render time per frame, Chromium, 1440 × 900, 300 frames (ms)', await chromiumLenses(browser));
  const loops = await chromiumLoop(browser);
  console.log('Whole frame loop of the instrument page, engaged, Chromium, 1440 × 900, DPR 1 (ms; the display gives 16.7)');
  console.log(row(['active lens', 'median', 'p95']));
  console.log(row(['---', '---', '---']));
  for (const [key, name] of [['1', 'FIELD'], ['2', 'TOPOLOGY'], ['3', 'ORBITAL'], ['4', 'CYMATICS']]) {
    console.log(row([name, pct(loops[key], 0.5).toFixed(2), pct(loops[key], 0.95).toFixed(2)]));
  }
  console.log('');
} finally {
  await browser.close();
}
const webkit = await webkitLenses();
if (!webkit) console.log('WebKitGTK: MiniBrowser not found; no figures.');
else if (webkit.error) console.log(`WebKitGTK: ${webkit.error}`);
else printLensTable('Lens render time per frame, WebKitGTK 4.1 (MiniBrowser under Xvfb), 1440 × 900, 300 frames (ms)', webkit);
