// HANDMADE in the real desktop window, which under Xvfb has no camera device at all: a press in
// the aperture reads that there is no camera (WebKitGTK's OverconstrainedError is looked up in
// the device list), not that another application holds it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { runInWindow, windowUnavailable } from '../../bench/support/desktop-window.js';

const SKIP = windowUnavailable() || (!process.env.DISPLAY && 'no display');

test('the window without a camera says so', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await runInWindow({ page: '/index.html', probe: '/__selftest/handmade-nocamera.js', timeoutMs: 180000 });
  assert.equal(run.error, null, `${run.error}\n${run.lines.join('\n')}`);
  assert.deepEqual(run.result, { status: 'UNAVAILABLE', detail: 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY', videoinputs: 0 });
});
