// A stored (uncompressed) ZIP archive: local entries, central directory, end record.
// Names are UTF-8; the format's 32-bit sizes and 16-bit counts are enforced, not wrapped.
const LOCAL_SIG = 0x04034b50;
const CENTRAL_SIG = 0x02014b50;
const END_SIG = 0x06054b50;
const VERSION = 20;
const FLAG_UTF8 = 0x0800;
const LOCAL_BYTES = 30;
const CENTRAL_BYTES = 46;
const END_BYTES = 22;
const U32_LIMIT = 0x100000000;
// A fixed, valid DOS date (1980-01-01 00:00, the format's first day) for archives people open,
// so they stay byte-identical from run to run; without it the fields stay 0, as the bytes of
// archives built before (the hand model) always were.
export const FIXED_DOS_DATE = Object.freeze({ time: 0, date: (0 << 9) | (1 << 5) | 1 });
const NO_DATE = Object.freeze({ time: 0, date: 0 });
const MAX_FILES = 0xffff;

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

/** The ZIP format's CRC-32 of `bytes`. */
export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const asBytes = (d) => (d instanceof Uint8Array ? d : ArrayBuffer.isView(d) ? new Uint8Array(d.buffer, d.byteOffset, d.byteLength) : new Uint8Array(d));

/**
 * The layout of an archive of entries {name, size} in order, before their bytes are known:
 * `bytes` (the whole archive, its data still zero), `data(i)` (where entry i's data goes) and
 * `seal(i, crc)` (writes entry i's two headers once its data is in place). Each entry's data
 * can be written where it lands, in any order, without a second copy of the archive.
 */
export function planZip(list, { stamp = NO_DATE } = {}) {
  if (list.length > MAX_FILES) throw new RangeError(`makeZip: ${list.length} files, the format holds at most ${MAX_FILES}`);
  const encoder = new TextEncoder();
  const entries = list.map(({ name, size }) => {
    const nameBytes = encoder.encode(String(name));
    if (nameBytes.length > 0xffff) throw new RangeError(`makeZip: the name of ${name} is too long`);
    if (!(size < U32_LIMIT)) throw new RangeError(`makeZip: ${name} is too large for the format`);
    return { nameBytes, size, offset: 0, central: 0 };
  });
  let localSize = 0;
  let centralSize = 0;
  for (const e of entries) {
    e.offset = localSize;
    localSize += LOCAL_BYTES + e.nameBytes.length + e.size;
  }
  for (const e of entries) {
    e.central = localSize + centralSize;
    centralSize += CENTRAL_BYTES + e.nameBytes.length;
  }
  const total = localSize + centralSize + END_BYTES;
  if (localSize >= U32_LIMIT || total >= U32_LIMIT) throw new RangeError('makeZip: the archive would exceed 4 GiB');
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  const p = localSize + centralSize;
  view.setUint32(p, END_SIG, true);
  view.setUint16(p + 8, entries.length, true);
  view.setUint16(p + 10, entries.length, true);
  view.setUint32(p + 12, centralSize, true);
  view.setUint32(p + 16, localSize, true);
  const data = (i) => {
    const e = entries[i];
    const at = e.offset + LOCAL_BYTES + e.nameBytes.length;
    return out.subarray(at, at + e.size);
  };
  const seal = (i, crc) => {
    const e = entries[i];
    let q = e.offset;
    view.setUint32(q, LOCAL_SIG, true);
    view.setUint16(q + 4, VERSION, true);
    view.setUint16(q + 6, FLAG_UTF8, true);
    // method 0: stored
    view.setUint16(q + 10, stamp.time, true);
    view.setUint16(q + 12, stamp.date, true);
    view.setUint32(q + 14, crc, true);
    view.setUint32(q + 18, e.size, true);
    view.setUint32(q + 22, e.size, true);
    view.setUint16(q + 26, e.nameBytes.length, true);
    out.set(e.nameBytes, q + LOCAL_BYTES);
    q = e.central;
    view.setUint32(q, CENTRAL_SIG, true);
    view.setUint16(q + 4, VERSION, true);
    view.setUint16(q + 6, VERSION, true);
    view.setUint16(q + 8, FLAG_UTF8, true);
    view.setUint16(q + 12, stamp.time, true);
    view.setUint16(q + 14, stamp.date, true);
    view.setUint32(q + 16, crc, true);
    view.setUint32(q + 20, e.size, true);
    view.setUint32(q + 24, e.size, true);
    view.setUint16(q + 28, e.nameBytes.length, true);
    view.setUint32(q + 42, e.offset, true);
    out.set(e.nameBytes, q + CENTRAL_BYTES);
  };
  return { bytes: out, data, seal };
}

/** The archive of `files`, an ordered list of {name, data}; `stamp` {time, date} in DOS form. */
export function makeZip(files, options = {}) {
  if (files.length > MAX_FILES) throw new RangeError(`makeZip: ${files.length} files, the format holds at most ${MAX_FILES}`);
  const list = files.map(({ name, data }) => ({ name, bytes: asBytes(data) }));
  const plan = planZip(list.map(({ name, bytes }) => ({ name, size: bytes.length })), options);
  list.forEach(({ bytes }, i) => {
    plan.data(i).set(bytes);
    plan.seal(i, crc32(bytes));
  });
  return plan.bytes;
}
