// Prints in the real desktop window (WebKitGTK, the test build) leave no rendering thread behind:
// each thread that ends unjoined keeps its stack mapped in the web process, and WebKitGTK makes
// one at every resume of an offline render.
import test from 'node:test';
import assert from 'node:assert/strict';
import { windowUnavailable } from '../../bench/support/desktop-window.js';
import { windowPrintMemory } from '../../bench/support/render-runs.js';

const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

test('two STEMS archives in the desktop window leave no thread stack mapped and print the same bytes', { skip: SKIP, timeout: 420000 }, async () => {
  // A 30 s loop: an archive of about 30 MB, its figure passes resumed 58 times where suspended.
  const r = await windowPrintMemory({ kind: 'stems', count: 2, loopS: 30, timeoutMs: 360000 });
  assert.equal(r.error, undefined, r.error);
  const [first, second] = r.prints;
  assert.equal(first.sha, second.sha);
  const figures = JSON.stringify({ idle: r.idle.stacks, prints: r.prints.map((p) => p.stacks) });
  // The page's workers come and go (a few stacks either way); a resume each would be 116.
  assert.ok(second.stacks - r.idle.stacks <= 10, `thread stacks: ${figures}`);
});
