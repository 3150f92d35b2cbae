import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeZip, planZip, crc32, FIXED_DOS_DATE } from '../../../web/src/util/zip.js';

test('no files: the 22-byte end record alone', () => {
  const z = makeZip([]);
  assert.equal(z.length, 22);
  assert.equal(new DataView(z.buffer).getUint32(0, true), 0x06054b50);
});

test('one file "a" holding "abc": the sizes and CRC', () => {
  const z = makeZip([{ name: 'a', data: new TextEncoder().encode('abc') }]);
  const v = new DataView(z.buffer);
  assert.equal(z.length, 103);
  assert.equal(crc32(new TextEncoder().encode('abc')).toString(16), '352441c2');
  // local header + name (31), data (3), central entry (47), end (22)
  assert.deepEqual([v.getUint32(0, true), v.getUint16(6, true), v.getUint32(14, true), v.getUint32(18, true), v.getUint16(26, true)],
    [0x04034b50, 0x0800, 0x352441c2, 3, 1]);
  assert.equal(String.fromCharCode(z[30], z[31], z[32], z[33]), 'aabc');
  assert.deepEqual([v.getUint32(34, true), v.getUint32(34 + 16, true), v.getUint32(34 + 42, true)], [0x02014b50, 0x352441c2, 0]);
  assert.deepEqual([v.getUint32(81, true), v.getUint16(89, true), v.getUint32(93, true), v.getUint32(97, true)], [0x06054b50, 1, 47, 34]);
});

test('names are UTF-8 and offsets advance entry by entry', () => {
  const z = makeZip([{ name: 'é', data: new Uint8Array([1]) }, { name: 'b', data: new Uint8Array(0) }]);
  const v = new DataView(z.buffer);
  assert.equal(v.getUint16(26, true), 2);
  const second = 30 + 2 + 1;
  assert.equal(v.getUint32(second, true), 0x04034b50);
  const central2 = second + 31 + 46 + 2;
  assert.equal(v.getUint32(central2 + 42, true), second);
});

test('more files than the format counts are refused', () => {
  assert.throws(() => makeZip({ length: 65536, map() { throw new Error('not reached'); } }), RangeError);
});

test('a fixed stamp puts one valid DOS date on every entry in both headers: 1980-01-01 00:00', () => {
  const files = [{ name: 'mix.wav', data: new Uint8Array([1, 2]) }, { name: 'stems/a.wav', data: new Uint8Array([3]) }];
  const z = makeZip(files, { stamp: FIXED_DOS_DATE });
  const v = new DataView(z.buffer);
  const decode = (time, date) => [1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63];
  const central = 30 + 7 + 2 + 30 + 11 + 1;
  const at = [[10, 12], [30 + 7 + 2 + 10, 30 + 7 + 2 + 12], [central + 12, central + 14], [central + 46 + 7 + 12, central + 46 + 7 + 14]];
  for (const [t, d] of at) assert.deepEqual(decode(v.getUint16(t, true), v.getUint16(d, true)), [1980, 1, 1, 0, 0]);
  assert.deepEqual(makeZip(files, { stamp: FIXED_DOS_DATE }), z, 'the same files make the same bytes');
});

test('an archive laid out first and filled entry by entry, in any order, holds the bytes makeZip makes', () => {
  const files = [
    { name: 'mix.wav', data: Uint8Array.from({ length: 301 }, (_, i) => i * 7) },
    { name: 'stems/é.wav', data: new Uint8Array(0) },
    { name: 'plate.json', data: new TextEncoder().encode('{"plate": 1}') },
  ];
  const plan = planZip(files.map(({ name, data }) => ({ name, size: data.length })), { stamp: FIXED_DOS_DATE });
  for (const i of [2, 0, 1]) {
    plan.data(i).set(files[i].data);
    plan.seal(i, crc32(files[i].data));
  }
  assert.deepEqual(plan.bytes, makeZip(files, { stamp: FIXED_DOS_DATE }));
  assert.throws(() => planZip([{ name: 'big', size: 2 ** 32 }]), /too large/);
});
