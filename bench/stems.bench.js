// The STEMS archive (mix, five stems, signed plate, stored ZIP) of a 60 s loop and of a 90 s
// loop (the longest any loop renders: the renderer clamps there), in Chromium and in the desktop
// window, with the same recipe and probe as the render bench so the figures sit beside its own.
import { launchBrowser } from '../test/support/browser.js';
import { runInWindow, windowUnavailable } from './support/desktop-window.js';

const LOOPS = [60, 90];
const MODULE = '/host/tests/selftest/bench-render-passes.js';

async function chromium() {
  const b = await launchBrowser();
  try {
    const { page } = await b.open('/test/browser/seal-page.html');
    const room = await page.evaluate(async (m) => (await import(m)).benchRoom('/web'), MODULE);
    const rows = [];
    for (const loop of LOOPS) {
      const out = await page.evaluate(async ([m, loopS]) => {
        const { runPass, benchRecipe } = await import(m);
        const { loopDuration } = await import('/web/src/render/renderer.js');
        const { stemsArchive } = await import('/web/src/render/stems-archive.js');
        const recipe = benchRecipe(await (await import(m)).benchRoom('/web'), loopS);
        const { ms } = await runPass('/web', 'archive', recipe);
        const bytes = (await stemsArchive(recipe)).length;
        return { ms, seconds: loopDuration(recipe), bytes };
      }, [MODULE, loop]);
      rows.push({ loop, ...out });
    }
    return { room, rows };
  } finally {
    await b.close();
  }
}

async function desktop() {
  const why = windowUnavailable();
  if (why) return { error: why };
  const rows = [];
  for (const loop of LOOPS) {
    const run = await runInWindow({ page: `/__selftest/bench-blank.html?loop=${loop}&passes=archive`, probe: '/__selftest/bench-render.js', timeoutMs: 600000 });
    if (run.error) return { error: run.error, rows };
    rows.push({ loop, ms: run.result.rows[0].ms, room: run.result.room });
  }
  return { rows, room: rows[0]?.room };
}

const chrome = await chromium();
const webkit = await desktop();
const wall = (r) => (r ? (r.ms / 1000).toFixed(2) : '—');
const speed = (r, loop) => (r ? (loop / (r.ms / 1000)).toFixed(2) : '—');
console.log(`stems bench: the STEMS archive of one loop (suite noct-2, bass, figure, room "${chrome.room}"), in Chromium (headless) and in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`);
console.log('| loop | rendered s | archive MiB | Chromium wall s | × real time | window wall s | × real time |');
console.log('|---|---:|---:|---:|---:|---:|---:|');
for (const loop of LOOPS) {
  const c = chrome.rows.find((r) => r.loop === loop);
  const w = webkit.rows?.find((r) => r.loop === loop);
  console.log(`| ${loop} s | ${c.seconds.toFixed(1)} | ${(c.bytes / 1048576).toFixed(1)} | ${wall(c)} | ${speed(c, loop)} | ${wall(w)} | ${speed(w, loop)} |`);
}
if (webkit.error) console.log(`Desktop window: ${webkit.error}`);
