import { test } from 'node:test';
import assert from 'node:assert/strict';
import { encodeWav, sampleToInt16, wavSize, writeWav, WAV_MAX_DATA_BYTES } from '../../../web/src/util/wav.js';

function fakeBuffer(channels, sampleRate = 44100) {
  return { numberOfChannels: channels.length, sampleRate, length: channels[0].length, getChannelData: (c) => Float32Array.from(channels[c]) };
}

test('the header, byte by byte, for a stereo buffer', () => {
  const bytes = encodeWav(fakeBuffer([[0, 1], [0, -1]]));
  const v = new DataView(bytes.buffer);
  const ascii = (at) => String.fromCharCode(...bytes.slice(at, at + 4));
  assert.equal(bytes.length, 44 + 8);
  assert.equal(ascii(0), 'RIFF');
  assert.equal(v.getUint32(4, true), 36 + 8);
  assert.equal(ascii(8), 'WAVE');
  assert.equal(ascii(12), 'fmt ');
  assert.deepEqual(
    [v.getUint32(16, true), v.getUint16(20, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint32(28, true), v.getUint16(32, true), v.getUint16(34, true)],
    [16, 1, 2, 44100, 176400, 4, 16],
  );
  assert.equal(ascii(36), 'data');
  assert.equal(v.getUint32(40, true), 8);
  assert.deepEqual([v.getInt16(44, true), v.getInt16(46, true), v.getInt16(48, true), v.getInt16(50, true)], [0, 0, 32767, -32768]);
});

test('sample mapping', () => {
  const table = [[1, 32767], [-1, -32768], [0.5, 16383], [-0.5, -16384], [0, 0], [2, 32767], [-3, -32768],
    [NaN, 0], [Infinity, 32767], [-Infinity, -32768]];
  for (const [s, want] of table) assert.equal(sampleToInt16(s), want, String(s));
  const v = new DataView(encodeWav(fakeBuffer([[1, -1, 0.5, NaN, Infinity, -Infinity]])).buffer);
  assert.deepEqual([0, 1, 2, 3, 4, 5].map((i) => v.getInt16(44 + 2 * i, true)), [32767, -32768, 16383, 0, 32767, -32768]);
});

test('mono writes one channel; four channels write the first two', () => {
  const mono = new DataView(encodeWav(fakeBuffer([[0.1, 0.2, 0.3]], 48000)).buffer);
  assert.deepEqual([mono.getUint16(22, true), mono.getUint16(32, true), mono.getUint32(24, true), mono.getUint32(40, true)], [1, 2, 48000, 6]);
  const quad = encodeWav(fakeBuffer([[0.5], [-0.5], [1], [1]]));
  const q = new DataView(quad.buffer);
  assert.equal(q.getUint16(22, true), 2);
  assert.deepEqual([q.getInt16(44, true), q.getInt16(46, true)], [16383, -16384]);
  assert.equal(quad.length, 48);
});

test('a take longer than a RIFF file can hold is refused, not written with a wrapped header', () => {
  const frames = Math.floor(WAV_MAX_DATA_BYTES / 4) + 1;
  const huge = { numberOfChannels: 2, sampleRate: 44100, length: frames, getChannelData: () => { throw new Error('must not be read'); } };
  assert.throws(() => encodeWav(huge), { name: 'RangeError', message: /more than a WAV file can hold/ });
});

test('written in place at an odd offset, over several conversion runs, a WAV holds the bytes encodeWav makes', () => {
  const frames = 40000; // more than one run of samples
  for (const channels of [1, 2]) {
    const data = Array.from({ length: channels }, (_, c) => Float32Array.from({ length: frames }, (_, i) => Math.sin(i * (0.01 + c * 0.003)) * 1.2));
    const whole = encodeWav({ numberOfChannels: channels, sampleRate: 44100, length: frames, getChannelData: (c) => data[c] });
    const size = wavSize(frames, channels);
    const host = new Uint8Array(size + 7);
    writeWav(host.subarray(3, 3 + size), data, 44100);
    assert.equal(size, whole.length);
    assert.deepEqual(host.subarray(3, 3 + size), whole);
    assert.deepEqual([...host.subarray(0, 3), ...host.subarray(3 + size)], [0, 0, 0, 0, 0, 0, 0]);
  }
});
