// The render bench's loop and passes, the same in Chromium and in the desktop window: the mix,
// the five stems in parallel and one by one, and the whole STEMS archive of a loop with a suite,
// bass, figure and a recorded room. `root` is where the web folder is served ('' in the window,
// '/web' on the test server).
export const PASSES = Object.freeze([
  ['bare', 'bare graph: 44 sines into one gain, same length and rate'],
  ['mix', 'renderMix'],
  ['stems', 'renderStems (parallel)'],
  ['stems-serial', 'renderStems (one by one)'],
  ['archive', 'STEMS archive (mix+stems+plate+zip)'],
  ['archive-two', 'STEMS archive, two renders at a time'],
  ['archive-p2', 'STEMS archive, two passes under way at once'],
  ['archive-p3', 'STEMS archive, three passes under way at once'],
  ['archive-p3f1', 'STEMS archive, three passes under way, one finishing at a time'],
  ['save-base64', 'the last archive to the host as one Base64 string (the former way; desktop only)'],
  ['save', 'the last archive to the host as bytes (desktop only)'],
]);

export const benchRecipe = (room, loopS) => ({
  v: 2,
  voices: [
    { on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 },
    { on: true, freq: 164.81, wave: 'glass', level: 0.14, pan: 0.35 },
    { on: true, freq: 220, wave: 'sine', level: 0.08, pan: -0.35 },
  ],
  suite: { id: 'noct-2', clock: loopS / 4 },
  bpm: 120, complexity: 3, arp: { dir: 'UP·DN', subdiv: 4, span: 2, gate: 0.9 },
  suiteWave: 'prophet', chamberIR: room, chamber: 0.5, echo: 0.2,
});

// The recorded room when its impulse loads here, else the synthetic one.
export async function benchRoom(root) {
  const { getImpulse } = await import(`${root}/src/audio/chamber/chamber-rooms.js`);
  try { await getImpulse(new OfflineAudioContext(2, 128, 44100), 'deep'); return 'deep'; } catch { return 'synth'; }
}

async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d.subarray(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The page's thread while a pass runs: the longest task the engine reports (long-task entries,
// 50 ms and over, where the engine has them: Chromium), and the longest stretch without a
// zero-delay timer running (both engines; it also counts tasks that queue back to back, so it
// is an upper bound), less the timers' own clamp.
function mainThreadWatch() {
  let last = performance.now();
  let gap = 0;
  let on = true;
  const tick = () => {
    const now = performance.now();
    gap = Math.max(gap, now - last);
    last = now;
    if (on) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  let longest = null;
  let observer = null;
  if (globalThis.PerformanceObserver?.supportedEntryTypes?.includes('longtask')) {
    longest = 0;
    observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
    });
    observer.observe({ type: 'longtask' });
  }
  return () => {
    on = false;
    tick();
    if (observer) {
      for (const e of observer.takeRecords()) longest = Math.max(longest, e.duration);
      observer.disconnect();
    }
    return { longest, gap: Math.max(0, gap - 4) };
  };
}

// The plate is signed with the page's own key: a fixed stand-in keeps the archive's bytes
// comparable between engines and runs.
const fixedPlate = async () => ({ plate: 'bench' });

// One pass; answers its wall time in ms and the page thread's longest task and timer gap in ms
// (see mainThreadWatch; `longest` is null where the engine reports no long tasks, 0 when none
// reached 50 ms). What it printed or filed waits for `lastDigest`, which a driver calls once it
// has stopped watching the pass: the digest (a copy of the whole archive) is the bench's, not
// the print's, in time and in memory.
export async function runPass(root, pass, recipe) {
  const stop = mainThreadWatch();
  let out;
  try { out = await timedPass(root, pass, recipe); } finally { out = { ...out, ...stop() }; }
  const { zip, filed, ...rest } = out;
  if (zip) lastZip = zip;
  last = zip ? { zip } : filed ? { filed } : null;
  return rest;
}

// The archive of the last archive pass, for the save passes; what the last pass made.
let lastZip = null;
let last = null;

/** The size and the start of the SHA-256 of what the last pass printed (an archive) or filed (a save, read back). */
export async function lastDigest(root) {
  const made = last;
  last = null;
  if (made?.zip) return { bytes: made.zip.length, sha: await sha256(made.zip) };
  if (made?.filed) {
    const { readBinaryDocument } = await import(`${root}/src/foundation/platform/platform.js`);
    return { sha: await sha256(await readBinaryDocument(made.filed.path)) };
  }
  return {};
}

// From the archive in hand to the host's receipt, by either route.
async function savePass(root, base64) {
  const P = await import(`${root}/src/foundation/platform/platform.js`);
  if (!P.isDesktop() || !lastZip) return { skipped: true };
  const zip = lastZip;
  const t = performance.now();
  const filed = await P.saveBinaryDocument({ dir: 'exports', name: 'bench-stems.zip', overwrite: true }, base64 ? P.base64FromBytes(zip) : zip);
  return { ms: performance.now() - t, bytes: zip.length, filed };
}

async function timedPass(root, pass, recipe) {
  const t = performance.now();
  if (pass === 'bare') {
    const rate = 44100;
    const ctx = new OfflineAudioContext(2, Math.ceil(recipe.suite.clock * 4 * rate), rate);
    const sum = ctx.createGain();
    sum.gain.value = 0.01;
    sum.connect(ctx.destination);
    for (let i = 0; i < 44; i++) {
      const o = ctx.createOscillator();
      o.frequency.value = 100 + i * 7;
      o.connect(sum);
      o.start();
    }
    await ctx.startRendering();
  } else if (pass === 'mix') {
    const { renderMix } = await import(`${root}/src/render/renderer.js`);
    await renderMix(recipe);
  } else if (pass === 'stems' || pass === 'stems-serial') {
    const { renderStems } = await import(`${root}/src/render/renderer.js`);
    await renderStems(recipe, { parallel: pass === 'stems' });
  } else if (pass === 'archive' || pass === 'archive-two') {
    const { stemsArchive } = await import(`${root}/src/render/stems-archive.js`);
    const { setRenderConcurrency } = await import(`${root}/src/render/render-queue.js`);
    if (pass === 'archive-two') setRenderConcurrency(2);
    try {
      const zip = await stemsArchive(recipe, { filePlate: fixedPlate });
      return { ms: performance.now() - t, zip };
    } finally {
      setRenderConcurrency(null);
    }
  } else if (/^archive-p\d(f\d)?$/.test(pass)) {
    // The print's helpers opened here, so the passes under way (and, after "f", how many of them
    // may finish at once) are the bench's choice.
    const { stemsArchive } = await import(`${root}/src/render/stems-archive.js`);
    const { openPrintShop } = await import(`${root}/src/render/print-shop.js`);
    const passes = Number(pass[9]);
    const finishing = pass.length > 10 ? Number(pass[11]) : Math.max(1, passes - 1);
    const shop = openPrintShop({ passes, helpers: passes, finishing });
    try {
      const zip = await stemsArchive(recipe, { filePlate: fixedPlate, render: { shop } });
      return { ms: performance.now() - t, zip };
    } finally {
      shop.close();
    }
  } else if (pass === 'save' || pass === 'save-base64') {
    return savePass(root, pass === 'save-base64');
  } else {
    throw new Error(`no pass ${pass}`);
  }
  return { ms: performance.now() - t };
}
