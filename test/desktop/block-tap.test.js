// The block tap in the real desktop window (WebKitGTK, the test build): its worklet loads from
// the embedded front end, and a take on a starved page keeps every frame, as in Chromium.
import test from 'node:test';
import assert from 'node:assert/strict';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';
import { assertWholeTake } from '../support/whole-take.js';

const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

test('in the desktop window a tap hears through its worklet and a starved take is whole', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await runInWindow({ page: '/__selftest/bench-blank.html', probe: '/__selftest/tap-window.js', timeoutMs: 180000 });
  assert.equal(run.error, null, `${run.error}\n${run.lines.join('\n')}\n${run.stderr}`);
  const [loaded, loading] = run.result;
  assertWholeTake(loaded, 'loaded');
  assertWholeTake(loading, 'loading');
});
