// The desktop window's memory over many prints: ten STEMS archives of the longest loop (90 s),
// one after another in the test build's real window (WebKitGTK), each filed in Exports. After
// each, the web process's resident memory once it has stopped falling (bounded idle checks),
// the peak during the print, and the archive's SHA-256. ULMA_PRINTS sets how many (10);
// ULMA_COLLECT=1 also reads it after a forced collection of the page's garbage each time.
import { loadLine, windowPrintMemory } from './support/render-runs.js';

const count = Number(process.env.ULMA_PRINTS || 10);
const load = await loadLine();
const collect = process.env.ULMA_COLLECT === '1';
const r = await windowPrintMemory({ kind: 'stems', count, loopS: 90, collect });
console.log(`prints-memory bench: ${count} STEMS archives of a 90 s loop in the desktop window (WebKitGTK test build${process.env.DISPLAY ? '' : ' under Xvfb'}), filed in Exports`);
console.log(`Load average before the run: ${load} (the machine is shared with other builds). Settled: the web process's RSS once it stopped falling (no new low in 8 checks 0.5 s apart, at most 60).`);
if (r.error) {
  console.log(`Desktop window: ${r.error}`);
} else {
  const f = (x) => (x == null ? '—' : x.toFixed(0));
  console.log('| after print | wall s | settled RSS MiB | above idle MiB | anonymous MiB | after a forced collection MiB (anonymous) | peak RSS MiB | thread stacks mapped | moved to workers MiB | SHA-256 |');
  console.log('|---:|---:|---:|---:|---:|---:|---:|---:|---|---|');
  console.log(`| (idle before) | — | ${f(r.idle.settled)} | 0 | ${f(r.idle.anon)} | ${collect ? `${f(r.idle.collected)} (${f(r.idle.collectedAnon)})` : '—'} | ${f(r.idle.peak)} | ${r.idle.stacks ?? '—'} | — | — |`);
  for (const [i, p] of r.prints.entries()) {
    console.log(`| ${i + 1} | ${(p.ms / 1000).toFixed(1)} | ${f(p.settled)} | ${f(p.settled - r.idle.settled)} | ${f(p.anon)} | ${collect ? `${f(p.collected)} (${f(p.collectedAnon)})` : '—'} | ${f(p.peak)} | ${p.stacks ?? '—'} | ${p.moves ?? '—'} | ${p.sha} |`);
  }
}
