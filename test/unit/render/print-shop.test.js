// The helpers of a print where no worker starts (node has none): the page runs the same
// operations, so these are the bytes a worker gives too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPrintShop, passGate } from '../../../web/src/render/print-shop.js';
import { convolveStereo } from '../../../web/src/audio/chamber/fft-convolve.js';
import { encodeWav, wavSize } from '../../../web/src/util/wav.js';
import { makeZip, FIXED_DOS_DATE } from '../../../web/src/util/zip.js';

const signal = (n, f) => Float32Array.from({ length: n }, (_, i) => Math.sin(i * f) * 0.8);
const asBuffer = (channels) => ({ numberOfChannels: channels.length, sampleRate: 44100, length: channels[0].length, getChannelData: (c) => channels[c] });

test('the passes of a print convolve with one room and print the bits of a convolution on its own', async () => {
  const shop = openPrintShop({ helpers: 2 });
  try {
    const ir = [signal(700, 0.3), signal(700, 0.7)];
    const inputs = [0.01, 0.02, 0.05].map((f) => [signal(5000, f), signal(5000, f * 1.5)]);
    // Each pass brings its own copy of the same room, as each pass decodes its own.
    const answers = await Promise.all(inputs.map((input) => shop.convolve(input, ir.map((c) => c.slice()), 0.5)));
    for (const [k, { dry, wet }] of answers.entries()) {
      const alone = await convolveStereo(inputs[k], ir, 0.5, { pause: async () => {} });
      assert.deepEqual(dry, inputs[k]);
      assert.deepEqual(wet, alone);
    }
    const other = await shop.convolve(inputs[0], [signal(300, 0.1), signal(300, 0.2)], 0.5);
    assert.deepEqual(other.wet, await convolveStereo(inputs[0], [signal(300, 0.1), signal(300, 0.2)], 0.5, { pause: async () => {} }));
  } finally {
    shop.close();
  }
});

test('an archive packed pass by pass, in the order the passes end, holds the bytes makeZip makes', async () => {
  const shop = openPrintShop();
  try {
    const passes = [0.01, 0.02, 0.03].map((f) => [signal(20001, f), signal(20001, f / 2)]);
    const names = ['mix.wav', 'stems/field.wav', 'stems/bass.wav'];
    const plate = new TextEncoder().encode('{"plate": "fixed"}');
    const entries = [...names.map((name) => ({ name, size: wavSize(20001, 2) })), { name: 'plate.json', size: plate.length }];
    const pack = await shop.pack(entries, FIXED_DOS_DATE);
    await Promise.all([pack.wav(2, passes[2], 44100, { move: true }), pack.file(3, plate), pack.wav(0, passes[0], 44100), pack.wav(1, passes[1], 44100)]);
    const expected = makeZip([...names.map((name, i) => ({ name, data: encodeWav(asBuffer(passes[i])) })), { name: 'plate.json', data: plate }], { stamp: FIXED_DOS_DATE });
    assert.deepEqual(await pack.close(), expected);
  } finally {
    shop.close();
  }
});

test('a pass gate lets at most its limit run, in the order they came, and passes failures on', async () => {
  const gate = passGate(2);
  let running = 0;
  let most = 0;
  const order = [];
  const job = (name, fail = false) => gate(async () => {
    running += 1;
    most = Math.max(most, running);
    order.push(name);
    await new Promise((resolve) => setTimeout(resolve, 2));
    running -= 1;
    if (fail) throw new Error(name);
    return name;
  });
  const results = await Promise.allSettled([job('a'), job('b', true), job('c'), job('d'), job('e')]);
  assert.equal(most, 2);
  assert.deepEqual(order, ['a', 'b', 'c', 'd', 'e']);
  assert.deepEqual(results.map((r) => r.value ?? r.reason.message), ['a', 'b', 'c', 'd', 'e']);
});

test('spare buffers are kept up to their limit, newest first, and no more', () => {
  const shop = openPrintShop({ passes: 3 });
  try {
    const pairs = [1, 2, 3].map(() => [new Float32Array(1000), new Float32Array(1000)]);
    for (const pair of pairs) shop.spare.keep('pair', pair, 1);
    assert.equal(shop.spare.take('pair'), pairs[0]);
    assert.equal(shop.spare.take('pair'), null);
    assert.equal(pairs[0][0].byteLength, 4000, 'the kept pair is whole');
    // Without a limit of its own, a kind keeps as many as passes may be under way.
    const kept = [1, 2, 3, 4].map(() => ({}));
    for (const b of kept) shop.spare.keep('finish', b);
    assert.deepEqual([1, 2, 3, 4].map(() => shop.spare.take('finish')), [kept[2], kept[1], kept[0], null]);
  } finally {
    shop.close();
  }
});
