// HANDMADE: the hand-landmark inference per frame (median of 30, the 640 × 480 fixture) in
// Chromium and in the desktop window's web view (WebKitGTK), the lens's frame cost, and what the
// operator meets with a hand in view, in Chromium (fake camera of the fixture) and in the real
// window (a canvas camera of the fixture): display frames per second idle and tracked, samples
// per second, inference time, the thread it ran on and the delegate; each also with the worker
// taken away, so the page's thread infers, in the same run.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchBrowser } from '../test/support/browser.js';
import { REPO_ROOT } from '../test/support/static-server.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';

const row = (cells) => `| ${cells.join(' | ')} |`;
const ms = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const PROBE = `
  const kit = await import('/test/pages/handmade-kit.js');
  const frames = await import('/bench/support/handmade-frames.js');
  const r = await kit.probeKit({ root: '/web', repeat: 30 });
  return JSON.stringify({ ...r, frames: frames.measureHandmadeFrames({ frames: 300 }) });`;

const results = [];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ulma-handbench-'));
const tracked = [];
try {
  const b = await launchBrowser();
  try {
    const { page } = await b.open('/test/pages/foundation.html');
    results.push(['Chromium', JSON.parse(await page.evaluate(new Function(`return (async () => {${PROBE}})();`)))]);
    // A fake camera file of the fixture for the sensing run.
    const pixels = await page.evaluate(async () => {
      const { drawFixture, FIXTURE } = await import('/test/pages/handmade-kit.js');
      await document.fonts.load(`${FIXTURE.size}px "Noto Color Emoji"`, FIXTURE.glyph);
      return Array.from(drawFixture().getContext('2d').getImageData(0, 0, 640, 480).data);
    });
    const { writeY4m } = await import('../test/support/y4m.js');
    writeY4m(path.join(dir, 'hand.y4m'), Uint8Array.from(pixels), 640, 480, 30);
  } finally {
    await b.close();
  }
  const cam = await launchBrowser({ args: [`--use-file-for-fake-video-capture=${path.join(dir, 'hand.y4m')}`] });
  try {
    const { page, context } = await cam.open(null);
    page.setDefaultTimeout(400000);
    await context.grantPermissions(['camera']);
    await page.goto(`${cam.origin}/web/index.html?path=create`);
    tracked.push(['Chromium (fake camera)', await page.evaluate(async () => (await import('/host/tests/selftest/handmade-rates.js')).measureSensing())]);
    // The same with the inference on the page's thread, for comparison.
    const { page: onPage, context: pageContext } = await cam.open(null);
    onPage.setDefaultTimeout(400000);
    await pageContext.grantPermissions(['camera']);
    await onPage.goto(`${cam.origin}/web/index.html?path=create`);
    tracked.push(['Chromium (fake camera), page thread', await onPage.evaluate(async () => (await import('/host/tests/selftest/handmade-rates.js')).measureSensing({ onPage: true }))]);
  } finally {
    await cam.close();
  }
} catch (e) {
  results.push(['Chromium', { ok: false, message: e.message.split('\n')[0] }]);
}
try {
  const out = execFileSync(path.join(REPO_ROOT, 'scripts/xvfb-run.sh'), ['/usr/bin/python3', path.join(REPO_ROOT, 'test/desktop/handmade-webkit.py'), REPO_ROOT], {
    input: PROBE, encoding: 'utf8', timeout: 300000, stdio: ['pipe', 'pipe', 'ignore'],
  });
  results.push(['WebKitGTK (desktop web view)', JSON.parse(out.trim().split('\n').pop())]);
} catch (e) {
  results.push(['WebKitGTK (desktop web view)', { ok: false, message: e.message.split('\n')[0] }]);
}
fs.rmSync(dir, { recursive: true, force: true });
const why = windowUnavailable();
if (why) tracked.push(['window (WebKitGTK)', { error: why }]);
else {
  // The worker and the page's thread one after the other, each in a fresh window.
  for (const [where, query] of [['window (WebKitGTK, canvas camera)', ''], ['window (WebKitGTK, canvas camera), page thread', '&thread=page']]) {
    const run = await runInWindow({ page: `/index.html?path=create${query}`, probe: '/__selftest/handmade-sensing.js', timeoutMs: 400000 });
    tracked.push([where, run.error ? { error: run.error } : run.result]);
  }
}

console.log('HANDMADE hand-landmark kit on this machine (CPU delegate, full models, 640 × 480 fixture)');
console.log(row(['engine', 'landmarker created (ms)', 'inference median of 30 (ms)', 'fastest', 'slowest', 'frame · home idle (ms)', 'frame · aperture, one hand (ms)']));
console.log(row(['---', '---:', '---:', '---:', '---:', '---:', '---:']));
for (const [name, r] of results) {
  if (!r.ok) { console.log(row([name, `unavailable: ${r.message}`, '', '', '', '', ''])); continue; }
  console.log(row([name, ms(r.createdMs), ms(median(r.times)), ms(Math.min(...r.times)), ms(Math.max(...r.times)),
    ms(r.frames['home idle']), ms(r.frames['aperture, one hand'])]));
}
console.log('');
console.log('HANDMADE with the fixture hand in view (display frames per second; sensing ceiling 30 per second)');
console.log(row(['where', 'fps, lens idle', 'fps, hand tracked', 'samples per s', 'inference (ms, blended)', 'inference runs on', 'delegate', 'frames from']));
console.log(row(['---', '---:', '---:', '---:', '---:', '---', '---', '---']));
const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
for (const [where, r] of tracked) {
  if (r.error) { console.log(row([where, `unavailable: ${r.error}`, '', '', '', '', '', ''])); continue; }
  console.log(row([where, f1(r.idleFps), f1(r.trackedFps), f1(r.sampleFps), ms(r.inferenceMs), `${r.thread} thread`, r.delegate || '—', `${r.mode} ${r.mode === 'video' ? 'frame callbacks' : 'chain'}`]));
}
