// Probe: prints one after another in the desktop window, as STEMS (the archive) or SAVE (the mix
// as WAV) do, each filed in Exports like the user's. After each print it reports
// "print: idle <i> <sha>" and waits, idle, until the driver has read the window's settled memory
// and says so by filing "settled-<i>.txt" in Exports (named first, by "print: exports <path>"). Query: kind (stems or mix), count, loop (s).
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

// The driver's word that it has what it needs from this idle stretch.
async function settled(P, i) {
  const name = `settled-${i}.txt`;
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
  for (let i = 1; i <= COUNT; i++) {
    const t = performance.now();
    const bytes = KIND === 'mix' ? encodeWav(await renderMix(recipe)) : await stemsArchive(recipe, { filePlate: fixedPlate });
    const ms = performance.now() - t;
    await P.deliver(bytes, `print-${i}.${KIND === 'mix' ? 'wav' : 'zip'}`, KIND === 'mix' ? 'audio/wav' : 'application/zip', 'exports');
    const sha = await sha256(bytes);
    prints.push({ ms, bytes: bytes.length, sha });
    await report(`print: idle ${i} ${sha}`);
    await settled(P, i);
  }
  return { kind: KIND, loop: LOOP_S, prints };
});
