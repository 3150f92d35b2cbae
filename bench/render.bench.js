// Offline render speed: the mix and the five stems of a 60 s loop with a suite, bass,
// figure and a recorded room, in Chromium. Prints wall time, the multiple of real time,
// and the peak resident memory of the browser's processes.
import fs from 'node:fs';
import { launchBrowser } from '../test/support/browser.js';

const LOOP_S = 60;
const recipe = (room) => ({
  v: 2,
  voices: [
    { on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 },
    { on: true, freq: 164.81, wave: 'glass', level: 0.14, pan: 0.35 },
    { on: true, freq: 220, wave: 'sine', level: 0.08, pan: -0.35 },
  ],
  suite: { id: 'noct-2', clock: LOOP_S / 4 },
  bpm: 120, complexity: 3, arp: { dir: 'UP·DN', subdiv: 4, span: 2, gate: 0.9 },
  suiteWave: 'prophet', chamberIR: room, chamber: 0.5, echo: 0.2,
});

function descendants(root) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const ppid = Number(fs.readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const out = [];
  const walk = (p) => { for (const c of children.get(p) || []) { out.push(c); walk(c); } };
  walk(root);
  return out;
}

function rssMiB(pids) {
  let kb = 0;
  for (const p of pids) {
    try {
      const m = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${p}/status`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {}
  }
  return kb / 1024;
}

async function measure(page, label, fn, arg) {
  const pids = descendants(process.pid);
  const base = rssMiB(pids);
  let peak = base;
  const timer = setInterval(() => { peak = Math.max(peak, rssMiB(pids)); }, 50);
  const ms = await page.evaluate(fn, arg);
  clearInterval(timer);
  return { label, ms, peak, base };
}

const b = await launchBrowser();
try {
  const { page } = await b.open('/test/browser/seal-page.html');
  const room = await page.evaluate(async () => {
    const { getImpulse } = await import('/web/src/engine/chamber.js');
    try { await getImpulse(new OfflineAudioContext(2, 128, 44100), 'deep'); return 'deep'; } catch { return 'synth'; }
  });
  const rec = recipe(room);
  const rows = [];
  rows.push(await measure(page, 'renderMix', async (r) => {
    const { renderMix } = await import('/web/src/engine/renderer.js');
    const t = performance.now(); await renderMix(r); return performance.now() - t;
  }, rec));
  rows.push(await measure(page, 'renderStems (parallel)', async (r) => {
    const { renderStems } = await import('/web/src/engine/renderer.js');
    const t = performance.now(); await renderStems(r); return performance.now() - t;
  }, rec));
  rows.push(await measure(page, 'renderStems (one by one)', async (r) => {
    const { renderStems } = await import('/web/src/engine/renderer.js');
    const t = performance.now(); await renderStems(r, { parallel: false }); return performance.now() - t;
  }, rec));
  rows.push(await measure(page, 'STEMS archive (mix+stems+plate+zip)', async (r) => {
    const { stemsArchive } = await import('/web/src/engine/stems-archive.js');
    const t = performance.now(); await stemsArchive(r); return performance.now() - t;
  }, rec));
  console.log(`render bench: ${LOOP_S} s loop, suite noct-2, bass, figure, room "${room}"${room === 'synth' ? ' (recorded rooms not available)' : ''}`);
  console.log('| pass | wall s | × real time | peak browser RSS MiB | above idle MiB |');
  console.log('|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.label} | ${(r.ms / 1000).toFixed(2)} | ${(LOOP_S / (r.ms / 1000)).toFixed(2)} | ${r.peak.toFixed(0)} | ${(r.peak - r.base).toFixed(0)} |`);
  }
} finally {
  await b.close();
}
