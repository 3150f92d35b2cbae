// Probe: prints one after another in the desktop window, as STEMS (the archive) or SAVE (the mix
// as WAV) do, each filed in Exports like the user's. After each print it reports
// "print: idle <i> <sha>" and waits, idle, until the driver has read the window's settled memory
// and says so by filing "settled-<i>.txt" in Exports (named first, by "print: exports <path>").
// Query: kind (stems or mix), count, loop (s).
import { finish, query, report } from './bench-report.js';
import { benchRecipe, benchRoom } from './bench-render-passes.js';

const KIND = query.get('kind') || 'stems';
const COUNT = Number(query.get('count') || 10);
const LOOP_S = Number(query.get('loop') || 90);

const fixedPlate = async () => ({ plate: 'memory' });

async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d.subarray(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// What the page hands its workers: bytes in transfer lists, and how many of them stayed on the
// page (a move the engine turned into a copy, or refused), and bytes emptied by transfer(0).
const moves = { sent: 0, kept: 0, refused: 0, emptied: 0 };
const post = Worker.prototype.postMessage;
Worker.prototype.postMessage = function postMessage(message, transfer) {
  const list = Array.isArray(transfer) ? transfer.filter((b) => b instanceof ArrayBuffer) : [];
  const sizes = list.map((b) => b.byteLength);
  try {
    post.call(this, message, transfer);
  } catch (e) {
    moves.refused += sizes.reduce((a, b) => a + b, 0);
    throw e;
  }
  list.forEach((b, k) => { moves.sent += sizes[k]; if (b.byteLength !== 0) moves.kept += sizes[k]; });
};
const transfer0 = ArrayBuffer.prototype.transfer;
if (transfer0) {
  ArrayBuffer.prototype.transfer = function t(n) { moves.emptied += this.byteLength; return transfer0.call(this, n); };
}
const mib = (n) => (n / 1048576).toFixed(0);
const movesLine = () => `sent ${mib(moves.sent)} kept ${mib(moves.kept)} refused ${mib(moves.refused)} emptied ${mib(moves.emptied)}`;

// The driver's word that it has what it needs from this idle stretch.
async function settled(P, i) {
  await waitFor(P, `settled-${i}.txt`);
  // Then a forced collection, and the driver reads the settled memory once more.
  if (query.get('collect') === '1') {
    await window.__ULMA_HOST__.invoke('selftest_collect', {});
    await report(`print: collected ${i}`);
    await waitFor(P, `collected-${i}.txt`);
  }
}

async function waitFor(P, name) {
  for (;;) {
    const list = await P.listRecentDocuments('exports', 200);
    if (list.some((e) => e.name === name)) return;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

finish(async () => {
  const P = await import('/src/foundation/platform/platform.js');
  const { exports } = await P.ensureUlmaDirectories();
  await report(`print: exports ${exports}`);
  const recipe = benchRecipe(await benchRoom(''), LOOP_S);
  const { stemsArchive } = await import('/src/render/stems-archive.js');
  const { renderMix } = await import('/src/render/renderer.js');
  const { encodeWav } = await import('/src/util/wav.js');
  await report('print: idle 0 -');
  await settled(P, 0);
  const prints = [];
  // One print as the capture files it; its bytes are not held through the idle that follows.
  const print = async (i) => {
    const t = performance.now();
    const bytes = KIND === 'mix' ? encodeWav(await renderMix(recipe)) : await stemsArchive(recipe, { filePlate: fixedPlate });
    const ms = performance.now() - t;
    await P.deliver(bytes, `print-${i}.${KIND === 'mix' ? 'wav' : 'zip'}`, KIND === 'mix' ? 'audio/wav' : 'application/zip', 'exports');
    return { ms, bytes: bytes.length, sha: await sha256(bytes) };
  };
  for (let i = 1; i <= COUNT; i++) {
    const done = await print(i);
    prints.push(done);
    await report(`print: moves ${i} ${movesLine()}`);
    await report(`print: idle ${i} ${done.sha}`);
    await settled(P, i);
  }
  return { kind: KIND, loop: LOOP_S, prints };
});
