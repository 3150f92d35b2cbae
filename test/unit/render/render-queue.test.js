import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startRendering, setRenderConcurrency, renderConcurrency } from '../../../web/src/render/render-queue.js';

function fakeContext(log, name, fail = false) {
  return {
    startRendering() {
      log.push(`start ${name}`);
      return new Promise((resolve, reject) => setTimeout(() => {
        log.push(`end ${name}`);
        if (fail) reject(new Error(name)); else resolve(name);
      }, 5));
    },
  };
}

test('renders wait for their turn under the limit, failures included', async () => {
  setRenderConcurrency(1);
  try {
    const log = [];
    const results = await Promise.allSettled(['a', 'b', 'c'].map((n) => startRendering(fakeContext(log, n, n === 'b'))));
    assert.deepEqual(log, ['start a', 'end a', 'start b', 'end b', 'start c', 'end c']);
    assert.deepEqual(results.map((r) => r.status), ['fulfilled', 'rejected', 'fulfilled']);
    setRenderConcurrency(Infinity);
    const log2 = [];
    await Promise.all(['a', 'b'].map((n) => startRendering(fakeContext(log2, n))));
    assert.deepEqual(log2.slice(0, 2), ['start a', 'start b']);
  } finally {
    setRenderConcurrency(null);
  }
  assert.equal(renderConcurrency(), globalThis.navigator?.userAgentData ? Infinity : 1);
});
