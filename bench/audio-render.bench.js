// Offline render speed of the live graph: 60 s at 48 kHz stereo, as a multiple of real time,
// beside a bare graph of the same oscillator count and no automation, and beside the full graph
// with parts taken out to show where the time goes; in Chromium and in the desktop window (the
// test build's real window, WebKitGTK). Both run host/tests/selftest/bench-audio-graphs.js.
import { openRenderPage } from '../test/support/offline-render.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';

const SECONDS = Number(process.env.ULMA_BENCH_SECONDS || 60);

async function chromium() {
  const rp = await openRenderPage();
  try {
    return await rp.page.evaluate(async (seconds) => {
      const { measureAudioRender } = await import('/host/tests/selftest/bench-audio-graphs.js');
      return measureAudioRender({ root: '/web', seconds });
    }, SECONDS);
  } finally {
    await rp.close();
  }
}

async function desktop() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const run = await runInWindow({ page: `/__selftest/bench-blank.html?seconds=${SECONDS}`, probe: '/__selftest/bench-audio-render.js', timeoutMs: 270000 });
  return run.error ? { error: run.error } : { rows: run.result };
}

async function main() {
  const chrome = await chromium();
  const webkit = await desktop();
  const cell = (r) => (r ? `${r.wall.toFixed(2)} | ${r.speed.toFixed(1)}` : '— | —');
  const os = await import('node:os');
  console.log(`Load average before the run: ${os.loadavg().map((x) => x.toFixed(1)).join(' / ')} on ${os.cpus().length} cores (shared with other builds). Share of a core: 1 / the multiple of real time.`);
  console.log(`Offline render, ${SECONDS} s at 48 kHz stereo: Chromium (headless) | desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`);
  console.log('| graph | oscillators | Chromium wall s | × real time | ÷ bare | share of a core | window wall s | × real time | ÷ bare | share of a core | note |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|');
  const bareOf = (rows) => rows?.find((r) => r.label.startsWith('bare graph'));
  const extra = (rows, r) => {
    const bare = bareOf(rows);
    return r ? `${bare ? (r.speed / bare.speed).toFixed(2) : '—'} | ${(100 / r.speed).toFixed(0)} %` : '— | —';
  };
  chrome.forEach((r, i) => {
    const w = webkit.rows?.[i];
    const osc = w && w.oscillators !== r.oscillators ? `${r.oscillators} / ${w.oscillators}` : r.oscillators;
    console.log(`| ${r.label} | ${osc} | ${cell(r)} | ${extra(chrome, r)} | ${cell(w)} | ${extra(webkit.rows, w)} | ${r.note} |`);
  });
  if (webkit.error) console.log(`Desktop window: ${webkit.error}`);
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
