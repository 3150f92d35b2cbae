// What the page goes through while the host reads a large file: frames drawn and the longest
// gap between 20 ms timer ticks while read_binary_document of Recordings/big.wav is outstanding,
// beside the same span without a read. One line: "big-read <json>".
const host = window.__ULMA_HOST__;
const report = (line) => host.invoke('selftest_report', { line });

function watch() {
  const w = { frames: 0, gap: 0, stop: false };
  let last = performance.now();
  const tick = () => {
    const now = performance.now();
    w.gap = Math.max(w.gap, now - last);
    last = now;
    if (!w.stop) setTimeout(tick, 20);
  };
  const frame = () => { w.frames += 1; if (!w.stop) requestAnimationFrame(frame); };
  setTimeout(tick, 20);
  requestAnimationFrame(frame);
  return w;
}

(async () => {
  const dirs = await host.invoke('get_ulma_directories');
  const path = `${dirs.recordings}/big.wav`;
  const idle = watch();
  const idleStart = performance.now();
  await new Promise((r) => setTimeout(r, 2000));
  idle.stop = true;
  const idleMs = performance.now() - idleStart;
  const busy = watch();
  const start = performance.now();
  let bytes = 0;
  let error = null;
  try { bytes = (await host.invoke('read_binary_document', { path })).byteLength; } catch (e) { error = e?.message ?? String(e); }
  busy.stop = true;
  const ms = performance.now() - start;
  report(`big-read ${JSON.stringify({ bytes, error, ms: Math.round(ms), frames: busy.frames, gap: Math.round(busy.gap), idleFrames: idle.frames, idleMs: Math.round(idleMs), idleGap: Math.round(idle.gap) })}`);
})().catch((e) => report(`big-read failed ${e?.message}`));
