// How long a binary save spends turning bytes into its one Base64 string, by size and segment
// length (the bridge's default 8190 against larger segments and Buffer's native encoder).
import { base64FromBytes, BINARY_CHUNK_BYTES } from '../web/src/foundation/platform/platform.js';

const SIZES_MB = [1, 16, 64];
const CHUNKS = [BINARY_CHUNK_BYTES, 65535, 1 << 20];

function time(fn, reps = 3) {
  let best = Infinity;
  for (let i = 0; i < reps; i += 1) {
    const t0 = performance.now();
    fn();
    best = Math.min(best, performance.now() - t0);
  }
  return best;
}

const rows = [];
for (const mb of SIZES_MB) {
  const bytes = new Uint8Array(mb * 1048576);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 2654435761) >>> 24;
  for (const chunk of CHUNKS) {
    const ms = time(() => base64FromBytes(bytes, chunk));
    rows.push([`${mb} MB`, `segments of ${chunk}`, ms.toFixed(1), (mb / (ms / 1000)).toFixed(0)]);
  }
  const ms = time(() => Buffer.from(bytes.buffer).toString('base64'));
  rows.push([`${mb} MB`, 'Buffer (native, reference)', ms.toFixed(1), (mb / (ms / 1000)).toFixed(0)]);
}

const head = ['size', 'encoder', 'best ms', 'MB/s'];
const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
const line = (r) => r.map((c, i) => (i < 2 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join('  ');
console.log(line(head));
console.log(widths.map((w) => '-'.repeat(w)).join('  '));
for (const r of rows) console.log(line(r));
