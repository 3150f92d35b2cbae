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

/** The archive of `files`, an ordered list of {name, data}; `stamp` {time, date} in DOS form. */
export function makeZip(files, { stamp = NO_DATE } = {}) {
  if (files.length > MAX_FILES) throw new RangeError(`makeZip: ${files.length} files, the format holds at most ${MAX_FILES}`);
  const encoder = new TextEncoder();
  const entries = files.map(({ name, data }) => {
    const nameBytes = encoder.encode(String(name));
    const bytes = asBytes(data);
    if (nameBytes.length > 0xffff) throw new RangeError(`makeZip: the name of ${name} is too long`);
    if (bytes.length >= U32_LIMIT) throw new RangeError(`makeZip: ${name} is too large for the format`);
    return { nameBytes, bytes, crc: crc32(bytes), offset: 0 };
  });
  let localSize = 0;
  let centralSize = 0;
  for (const e of entries) {
    e.offset = localSize;
    localSize += LOCAL_BYTES + e.nameBytes.length + e.bytes.length;
    centralSize += CENTRAL_BYTES + e.nameBytes.length;
  }
  const total = localSize + centralSize + END_BYTES;
  if (localSize >= U32_LIMIT || total >= U32_LIMIT) throw new RangeError('makeZip: the archive would exceed 4 GiB');
  const out = new Uint8Array(total);
  const view = new DataView(out.buffer);
  let p = 0;
  for (const e of entries) {
    view.setUint32(p, LOCAL_SIG, true);
    view.setUint16(p + 4, VERSION, true);
    view.setUint16(p + 6, FLAG_UTF8, true);
    // method 0: stored
    view.setUint16(p + 10, stamp.time, true);
    view.setUint16(p + 12, stamp.date, true);
    view.setUint32(p + 14, e.crc, true);
    view.setUint32(p + 18, e.bytes.length, true);
    view.setUint32(p + 22, e.bytes.length, true);
    view.setUint16(p + 26, e.nameBytes.length, true);
    out.set(e.nameBytes, p + LOCAL_BYTES);
    out.set(e.bytes, p + LOCAL_BYTES + e.nameBytes.length);
    p += LOCAL_BYTES + e.nameBytes.length + e.bytes.length;
  }
  for (const e of entries) {
    view.setUint32(p, CENTRAL_SIG, true);
    view.setUint16(p + 4, VERSION, true);
    view.setUint16(p + 6, VERSION, true);
    view.setUint16(p + 8, FLAG_UTF8, true);
    view.setUint16(p + 12, stamp.time, true);
    view.setUint16(p + 14, stamp.date, true);
    view.setUint32(p + 16, e.crc, true);
    view.setUint32(p + 20, e.bytes.length, true);
    view.setUint32(p + 24, e.bytes.length, true);
    view.setUint16(p + 28, e.nameBytes.length, true);
    view.setUint32(p + 42, e.offset, true);
    out.set(e.nameBytes, p + CENTRAL_BYTES);
    p += CENTRAL_BYTES + e.nameBytes.length;
  }
  view.setUint32(p, END_SIG, true);
  view.setUint16(p + 8, entries.length, true);
  view.setUint16(p + 10, entries.length, true);
  view.setUint32(p + 12, centralSize, true);
  view.setUint32(p + 16, localSize, true);
  return out;
}
