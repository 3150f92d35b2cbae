// The STEMS archive (mix, five stems, signed plate, stored ZIP) of a 60 s loop and of a 90 s
// loop (the longest any loop renders: the renderer clamps there), in Chromium and in the desktop
// window, with the same recipe and probe as the render bench so the figures sit beside its own:
// wall time (and over the bare graph of the same length in the same run), peak memory above
// idle, the longest main-thread task and the archive's SHA-256.
import { chromiumPasses, desktopPasses, loadLine } from './support/render-runs.js';

const LOOPS = [60, 90];
const PASSES = ['bare', 'archive'];
// In the window the archive then goes to the host, the former way and the present one.
const WINDOW_PASSES = [...PASSES, 'save-base64', 'save'];

const load = await loadLine();
const runs = [];
for (const loop of LOOPS) {
  runs.push({ loop, chrome: await chromiumPasses(loop, PASSES), webkit: await desktopPasses(loop, WINDOW_PASSES, { timeoutMs: 600000 }) });
}
const longTask = (r) => (r.longest === null || r.longest === undefined ? '—' : r.longest === 0 ? '<50' : r.longest.toFixed(0));
const cells = (run) => {
  const bare = run?.rows?.find((r) => r.pass === 'bare');
  const r = run?.rows?.find((x) => x.pass === 'archive');
  if (!r) return ['—', '—', '—', '—', '—', '—'];
  return [(r.ms / 1000).toFixed(2), bare ? (r.ms / bare.ms).toFixed(2) : '—', r.peak ? (r.peak - r.base).toFixed(0) : '—', longTask(r), r.gap?.toFixed(0) ?? '—', r.sha ?? '—'];
};
console.log(`stems bench: the STEMS archive of one loop (suite noct-2, bass, figure, room "${runs[0].chrome.room}"), in Chromium (headless) and in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'})`);
console.log(`Load average before the run: ${load} (the machine is shared with other builds). × bare: the archive's wall time over the bare graph's (44 sines, same length) in the same run. Longest task: the longest the engine reports (long-task entries, 50 ms and over; "<50" when none; Chromium only); timer gap: the longest the page's thread went without running a zero-delay timer (both engines; tasks that queue back to back count together, so an upper bound).`);
console.log('| loop | archive MiB | Chromium wall s | × bare | above idle MiB | longest task ms | timer gap ms | SHA-256 | window wall s | × bare | above idle MiB | longest task ms | timer gap ms | SHA-256 |');
console.log('|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---|');
for (const { loop, chrome, webkit } of runs) {
  const bytes = chrome.rows.find((r) => r.pass === 'archive')?.bytes;
  console.log(`| ${loop} s | ${bytes ? (bytes / 1048576).toFixed(1) : '—'} | ${cells(chrome).join(' | ')} | ${cells(webkit).join(' | ')} |`);
  if (webkit.error) console.log(`Desktop window (${loop} s): ${webkit.error}`);
}
console.log('');
console.log('The archive to the host in the window: from the archive in hand to the receipt (the Base64 route includes turning the archive into its string, as the save did before), the page thread meanwhile, the memory above idle during the save, and the SHA-256 of the file as the host filed it (read back).');
console.log('| loop | route | ms to the receipt | longest task ms | timer gap ms | above idle MiB | filed SHA-256 |');
console.log('|---|---|---:|---:|---:|---:|---|');
for (const { loop, webkit } of runs) {
  for (const [pass, route] of [['save-base64', 'one Base64 string (before)'], ['save', 'bytes (now)']]) {
    const r = webkit?.rows?.find((x) => x.pass === pass);
    if (!r || r.skipped) continue;
    console.log(`| ${loop} s | ${route} | ${r.ms.toFixed(0)} | ${longTask(r)} | ${r.gap?.toFixed(0) ?? '—'} | ${r.peak ? (r.peak - r.base).toFixed(0) : '—'} | ${r.sha ?? '—'} |`);
  }
}
