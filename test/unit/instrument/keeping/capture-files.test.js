// The names of what the instrument files, and the render lock's course on a manual clock.
import test from 'node:test';
import assert from 'node:assert/strict';
import { fileStamp, takeName, mixName, stemsName, plateName, receipt } from '../../../../web/src/instrument/keeping/capture-files.js';
import { createRenderLock, renderFailureLine, RENDER_FAILURE, RENDER_LABELS, RENDER_REST_MS } from '../../../../web/src/instrument/keeping/render-lock.js';

test('file names carry the UTC stamp cut to 19 characters; a plate is named by its issue time', () => {
  const at = Date.UTC(2026, 2, 1, 9, 31, 5, 123);
  assert.equal(fileStamp(at), '2026-03-01T09-31-05');
  assert.equal(takeName(at), 'rararevi-take-2026-03-01T09-31-05.wav');
  assert.equal(mixName(new Date(at)), 'rararevi-mix-2026-03-01T09-31-05.wav');
  assert.equal(stemsName(at), 'rararevi-stems-2026-03-01T09-31-05.zip');
  for (const [issued, name] of [
    ['2026-03-01T09:31:05.123Z', 'rararevi-plate-2026-03-01T09-31-05.json'],
    ['2026-12-31T23:59:59.999Z', 'rararevi-plate-2026-12-31T23-59-59.json'],
    ['2027-01-01T00:00:00.000Z', 'rararevi-plate-2027-01-01T00-00-00.json'],
  ]) assert.equal(plateName({ issued }), name);
  assert.equal(receipt({ name: 'a.wav', renamed: false }, 'x'), 'FILED · a.wav');
  assert.equal(receipt({ name: 'a 2.wav', renamed: true }, 'x'), 'FILED AS a 2.wav');
  assert.equal(receipt(null, 'x.wav'), 'FILED · x.wav');
});

function clock() {
  const pending = [];
  return {
    setTimer: (fn, ms) => pending.push({ fn, ms }),
    run() { while (pending.length) pending.shift().fn(); },
    pending,
  };
}
const button = (text) => ({ textContent: text, dataset: {} });

test('the render lock: PRINTING… then PRINTED, the label back after 2200 ms; a busy button ignores clicks', async () => {
  const c = clock();
  const told = [];
  const btn = button('STEMS');
  const lock = createRenderLock({ setTimer: c.setTimer, changed: () => told.push(btn.dataset.printing ?? null) });
  let release;
  let runs = 0;
  const job = () => { runs += 1; return new Promise((r) => { release = r; }); };
  const first = lock(btn, job);
  assert.equal(btn.textContent, RENDER_LABELS.busy);
  assert.deepEqual(told, ['1'], 'the print is under way, and the console is told');
  assert.equal(await lock(btn, job), undefined, 'a second click while busy');
  assert.equal(runs, 1);
  release('file');
  assert.equal(await first, 'file');
  assert.equal(btn.textContent, 'PRINTED');
  assert.deepEqual(told, ['1', null], 'no longer printing while the label rests');
  assert.equal(await lock(btn, job), undefined, 'still resting');
  assert.deepEqual(c.pending.map((p) => p.ms), [RENDER_REST_MS]);
  c.run();
  assert.equal(btn.textContent, 'STEMS');
  assert.equal(btn.dataset.busy, undefined);
});

test('the render lock on failure: FAILED, the error handed on, the label back', async (t) => {
  const c = clock();
  const errors = [];
  t.mock.method(console, 'error', () => {});
  const lock = createRenderLock({ setTimer: c.setTimer, onError: (e) => errors.push(e.message) });
  const btn = button('SAVE');
  assert.equal(await lock(btn, async () => { throw new Error('no offline context'); }), undefined);
  assert.equal(btn.textContent, 'FAILED');
  assert.equal(btn.dataset.printing, undefined);
  assert.deepEqual(errors, ['no offline context']);
  assert.equal(console.error.mock.calls[0].arguments[0], 'render failed:');
  c.run();
  assert.equal(btn.textContent, 'SAVE');
});

test('a failed print says the rendered file was not delivered, and what the host said where it said it', () => {
  for (const [what, error, line] of [
    ['a room that cannot be fetched', new TypeError('Failed to fetch'), RENDER_FAILURE],
    ['an offline context refused', new DOMException('Rendering failed', 'InvalidStateError'), RENDER_FAILURE],
    ['a thrown string', 'boom', RENDER_FAILURE],
    ['nothing', undefined, RENDER_FAILURE],
    ['an unknown record', { code: 'unknown', message: 'Command x not found' }, RENDER_FAILURE],
    ['a full disk', { code: 'io', message: 'No space left on device' }, `${RENDER_FAILURE} No space left on device`],
    ['a denied path', { code: 'denied', message: 'not a granted path' }, `${RENDER_FAILURE} not a granted path`],
    ['a host record with no words', { code: 'io', message: ' ' }, RENDER_FAILURE],
  ]) assert.equal(renderFailureLine(error), line, what);
});
