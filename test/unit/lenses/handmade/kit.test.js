// The runtime's own lines reach the console as what they are: its start-up information is not
// an error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runtimeLine } from '../../../../web/src/lenses/handmade/kit.js';

test('each runtime line is logged at the level its prefix names', () => {
  const logged = [];
  const log = { info: (t) => logged.push(['info', t]), warn: (t) => logged.push(['warn', t]), error: (t) => logged.push(['error', t]) };
  for (const line of [
    'INFO: Created TensorFlow Lite XNNPACK delegate for CPU.',
    'I1224 23:33:59.407000 1880752 gl_context.cc:374] GL version: 3.0',
    'WARNING: something the runtime tolerates',
    'W1224 23:33:59.416000 1880752 gl_context.cc:1060] OpenGL error checking is disabled',
    'E1224 23:33:59.416000 1 calculator_graph.cc:887] a graph failure',
    'Aborted(an unknown failure)',
  ]) runtimeLine(line, log);
  assert.deepEqual(logged.map((l) => l[0]), ['info', 'info', 'warn', 'warn', 'error', 'error']);
});
