// The runtime's own lines reach the console as what they are, and the delegate the landmarker
// tries first follows the platform and the WebGL renderer, named in the diagnosis.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runtimeLine, delegateOrder, createKit } from '../../../../web/src/lenses/handmade/kit.js';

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

test('the GPU delegate goes first only where the WebGL renderer is a hardware one, and never on macOS', () => {
  const cases = [
    ['Linux x86_64', 'Mesa Intel(R) UHD Graphics 620 (KBL GT2)', 'GPU', 'hardware renderer'],
    ['Linux x86_64 X11', 'NVIDIA GeForce RTX 3060/PCIe/SSE2', 'GPU', 'hardware renderer'],
    ['Win32', 'ANGLE (NVIDIA, NVIDIA GeForce GTX 1650 Direct3D11 vs_5_0 ps_5_0, D3D11)', 'GPU', 'hardware renderer'],
    ['Linux x86_64', 'llvmpipe (LLVM 15.0.6, 256 bits)', 'CPU', 'software renderer'],
    ['Linux x86_64', 'ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', 'CPU', 'software renderer'],
    ['Win32', 'ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)', 'CPU', 'software renderer'],
    ['Linux x86_64', null, 'CPU', 'no webgl'],
    ['Linux x86_64', 'Apple GPU', 'CPU', 'renderer not named'],
    ['Linux x86_64', '', 'CPU', 'renderer not named'],
    ['MacIntel', 'Apple M2', 'CPU', 'macos'],
    ['iPad', 'Apple GPU', 'CPU', 'macos'],
  ];
  for (const [platform, renderer, primary, reason] of cases) {
    const order = delegateOrder(platform, renderer);
    assert.deepEqual([order.primary, order.secondary, order.reason], [primary, primary === 'GPU' ? 'CPU' : 'GPU', reason], `${platform} · ${renderer}`);
  }
});

test('the diagnosis names the delegate tried first and why; a refused GPU falls back to the CPU', async () => {
  const refused = [];
  const mod = {
    FilesetResolver: { isSimdSupported: async () => true, forVisionTasks: async () => ({}) },
    HandLandmarker: { createFromOptions: async (v, o) => { if (o.baseOptions.delegate === 'GPU') { refused.push('GPU'); throw new Error('no GPU here'); } return { delegate: 'CPU' }; } },
  };
  const zip = Uint8Array.from([0x50, 0x4b, 0x03, 0x04, 1]);
  const fetcher = async (url) => ({ ok: true, status: 200, text: async () => '// loader', arrayBuffer: async () => zip.buffer, url });
  const notes = [];
  const kit = createKit({ importer: async () => mod, fetcher, platformText: 'Linux x86_64', renderer: () => 'Mesa Intel(R) Xe Graphics', makeCanvas: () => undefined });
  await kit.landmarker$((stage, details) => notes.push([stage, details]));
  assert.deepEqual(refused, ['GPU']);
  assert.equal(kit.delegate, 'CPU');
  const started = notes.find(([s]) => s === 'GPU DELEGATE STARTED');
  assert.deepEqual(started[1], { platform: 'other', reason: 'hardware renderer', renderer: 'Mesa Intel(R) Xe Graphics' });
  assert.deepEqual(notes.slice(-3).map(([s]) => s), ['GPU DELEGATE FAILED', 'CPU FALLBACK STARTED', 'CPU FALLBACK READY']);
});
