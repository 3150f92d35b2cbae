// Offline render speed: the mix and the five stems of a 60 s loop with a suite, bass, figure and
// a recorded room, in Chromium and in the desktop window (the test build's real window,
// WebKitGTK). Prints wall time, the multiple of real time, the peak resident memory of the
// engine's processes (Chromium's; the window's host, web and network processes) and the longest
// main-thread task of each pass. Both run host/tests/selftest/bench-render-passes.js.
import { chromiumPasses, desktopPasses, loadLine, PASSES_MODULE } from './support/render-runs.js';

const LOOP_S = 60;

// The passes of this bench (the stems bench has the others: passes under way, saves).
const PASSES = (await import(`..${PASSES_MODULE}`)).PASSES.filter(([pass]) => !/^(archive-p|save)/.test(pass));
const names = PASSES.map(([pass]) => pass);
const load = await loadLine();
const chrome = await chromiumPasses(LOOP_S, names);
const webkit = await desktopPasses(LOOP_S, names);
const room = (r) => (r.room ? `"${r.room}"${r.room === 'synth' ? ' (recorded rooms not available)' : ''}` : '—');
const longTask = (r) => (r.longest === null || r.longest === undefined ? '—' : r.longest === 0 ? '<50' : r.longest.toFixed(0));
const cells = (r) => {
  if (!r) return ['—', '—', '—', '—', '—', '—', '—'];
  const wall = r.ms / 1000;
  const cpu = r.cpu === undefined ? '—' : `${r.cpu.toFixed(1)} (${(r.cpu / wall).toFixed(1)}×)`;
  return [wall.toFixed(2), (LOOP_S / wall).toFixed(2), cpu, r.peak?.toFixed(0) ?? '—', r.peak ? (r.peak - r.base).toFixed(0) : '—', longTask(r), r.gap?.toFixed(0) ?? '—'];
};
console.log(`render bench: ${LOOP_S} s loop, suite noct-2, bass, figure; room ${room(chrome)} in Chromium (headless), ${room(webkit)} in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`);
console.log(`Load average before the run: ${load} (the machine is shared with other builds); ÷ bare: the pass's speed over the bare graph's in the same engine.`);
console.log('CPU s: processor time of the engine\'s processes during the pass, and in brackets how many threads that kept busy on average. Longest task: the longest the engine reports (long-task entries, 50 ms and over; "<50" when none; Chromium only); timer gap: the longest the page\'s thread went without running a zero-delay timer (both engines; tasks queued back to back count together, so an upper bound).');
console.log('| pass | Chromium wall s | × real time | CPU s | peak RSS MiB | above idle MiB | longest task ms | timer gap ms | ÷ bare | window wall s | × real time | CPU s | peak RSS MiB | above idle MiB | longest task ms | timer gap ms | ÷ bare |');
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
const ratio = (rows, r) => {
  const bare = rows?.find((x) => x.pass === 'bare');
  return r && bare ? (bare.ms / r.ms).toFixed(2) : '—';
};
for (const [pass, label] of PASSES) {
  const c = chrome.rows.find((r) => r.pass === pass);
  const w = webkit.rows?.find((r) => r.pass === pass);
  console.log(`| ${label} | ${cells(c).join(' | ')} | ${ratio(chrome.rows, c)} | ${cells(w).join(' | ')} | ${ratio(webkit.rows, w)} |`);
}
const shas = (r) => ['archive', 'archive-two'].map((p) => r.rows?.find((x) => x.pass === p)?.sha ?? '—');
for (const [name, r] of [['Chromium', chrome], ['Desktop window', webkit]]) {
  const [one, two] = shas(r);
  if (one === '—' || two === '—') continue;
  console.log(`${name}: archive SHA-256 ${one}… at the default concurrency, ${two}… two at a time: ${one === two ? 'the same bytes' : 'different bytes'}`);
}
if (webkit.error) console.log(`Desktop window: ${webkit.error}`);
