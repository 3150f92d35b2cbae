// Encoded recordings made byte by byte: the container headers a length reader must read, and
// MPEG audio of silent frames a real decoder plays (an hour of it is an ordinary 57 MB file).

const be32 = (v) => [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255];
const le32 = (v) => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255];
const le16 = (v) => [v & 255, (v >>> 8) & 255];
const text = (s) => [...s].map((c) => c.charCodeAt(0));
const bytes = (...parts) => Uint8Array.from(parts.flat());

export function wav({ rate = 48000, channels = 2, bits = 16, frames = 0, dataSize, tag = 1 } = {}) {
  const block = channels * (bits / 8);
  const size = dataSize ?? frames * block;
  const fmt = [...le16(tag), ...le16(channels), ...le32(rate), ...le32(rate * block), ...le16(block), ...le16(bits)];
  return bytes(text('RIFF'), le32(36 + size), text('WAVE'), text('fmt '), le32(16), fmt, text('data'), le32(size), new Array(frames * block).fill(0));
}

export function aiff({ rate = 44100, channels = 2, frames = 0 } = {}) {
  // 80-bit extended: exponent 16383 + 15, mantissa the rate shifted to the top bit (rates < 65536).
  const shift = 31 - Math.floor(Math.log2(rate));
  const ext = [...be32(16383 + 31 - shift).slice(2), ...be32(rate << shift), 0, 0, 0, 0];
  const comm = [...[0, channels], ...be32(frames), 0, 16, ...ext];
  return bytes(text('FORM'), be32(4 + 8 + comm.length), text('AIFF'), text('COMM'), be32(comm.length), comm);
}

function streamInfo(rate, channels, total) {
  const hi = Math.floor(total / 2 ** 32);
  return [0, 16, 0x10, 0, 0, 0, 0, 0, 0, 0, rate >> 12, (rate >> 4) & 255, ((rate & 15) << 4) | ((channels - 1) << 1), (15 << 4) | hi, ...be32(total >>> 0), ...new Array(16).fill(0)];
}

export function flac({ rate = 44100, channels = 2, total = 0 } = {}) {
  return bytes(text('fLaC'), [0x80, 0, 0, 34], streamInfo(rate, channels, total), new Array(64).fill(0));
}

// One Ogg page holding one packet, with its granule position (CRC left 0: readers of length
// need no checksum).
function oggPage(serial, granule, packet, type = 0) {
  const lo = granule < 0 ? 0xffffffff : granule % 2 ** 32;
  const hi = granule < 0 ? 0xffffffff : Math.floor(granule / 2 ** 32);
  const lacing = [];
  let n = packet.length;
  while (n >= 255) { lacing.push(255); n -= 255; }
  lacing.push(n);
  return [...text('OggS'), 0, type, ...le32(lo), ...le32(hi), ...le32(serial), ...le32(0), ...le32(0), lacing.length, ...lacing, ...packet];
}

export function ogg({ codec = 'vorbis', rate = 44100, channels = 2, granule = 0, preSkip = 312, serial = 0x1234 } = {}) {
  const head = codec === 'opus'
    ? [...text('OpusHead'), 1, channels, ...le16(preSkip), ...le32(rate), 0, 0, 0]
    : [1, ...text('vorbis'), 0, 0, 0, 0, channels, ...le32(rate), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xb8, 1];
  const middle = oggPage(serial, -1, new Array(300).fill(7));
  return bytes(oggPage(serial, 0, head, 2), middle, oggPage(serial, granule, [1, 2, 3], 4));
}

// MPEG-1 Layer III at 44.1 kHz, 128 kb/s: frames of 417 or 418 bytes whose side information
// is all zero (silence). `xing`: the first frame is an Info frame counting the others.
export function mp3({ frames = 10, mono = false, xing = false, id3 = false } = {}) {
  const mode = mono ? 0xc0 : 0x00;
  const out = [];
  if (id3) out.push(bytes(text('ID3'), [4, 0, 0, 0, 0, 0, 20], new Array(20).fill(0)));
  let acc = 0;
  const frame = () => {
    acc += 144 * 128000 / 44100;
    const length = Math.floor(acc) - Math.floor(acc - 144 * 128000 / 44100);
    const pad = length === 418 ? 1 : 0;
    return { pad, length };
  };
  if (xing) {
    const { pad, length } = frame();
    const f = new Uint8Array(length);
    f.set([0xff, 0xfb, 0x90 | (pad << 1), mode]);
    f.set([...text('Info'), 0, 0, 0, 1, ...be32(frames)], 4 + (mono ? 17 : 32));
    out.push(f);
  }
  for (let i = 0; i < frames; i++) {
    const { pad, length } = frame();
    const f = new Uint8Array(length);
    f.set([0xff, 0xfb, 0x90 | (pad << 1), mode]);
    out.push(f);
  }
  const all = new Uint8Array(out.reduce((n, f) => n + f.length, 0));
  let at = 0;
  for (const f of out) { all.set(f, at); at += f.length; }
  return all;
}

// ADTS AAC-LC at 48 kHz, `frames` raw blocks of `length` bytes each.
export function adts({ frames = 10, channels = 2, length = 200 } = {}) {
  const one = [0xff, 0xf1, (1 << 6) | (3 << 2) | (channels >> 2), ((channels & 3) << 6) | (length >> 11), (length >> 3) & 255, ((length & 7) << 5) | 0x1f, 0xfc];
  return bytes(...Array.from({ length: frames }, () => [...one, ...new Array(length - 7).fill(0)]));
}

function box(type, ...body) {
  const b = body.flat();
  return [...be32(8 + b.length), ...text(type), ...b];
}

export function mp4({ scale = 44100, duration = 0, channels = 2 } = {}) {
  const mdhd = box('mdhd', 0, 0, 0, 0, ...be32(0), ...be32(0), ...be32(scale), ...be32(duration), 0, 0, 0, 0);
  const hdlr = box('hdlr', 0, 0, 0, 0, ...be32(0), ...text('soun'), ...new Array(12).fill(0), 0);
  const entry = [...be32(36), ...text('mp4a'), 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, channels, 0, 16, 0, 0, 0, 0, ...be32(scale * 65536)];
  const stsd = box('stsd', 0, 0, 0, 0, ...be32(1), ...entry);
  const trak = box('trak', box('mdia', mdhd, hdlr, box('minf', box('stbl', stsd))));
  return bytes(box('ftyp', text('M4A '), be32(0)), box('mdat', new Array(16).fill(0)), box('moov', trak));
}

// EBML: an id (its own bytes) and a body, its size an 8-byte variable-length number.
const el = (id, body) => {
  const b = body.flat();
  return [...id, 0x01, 0, 0, 0, ...be32(b.length), ...b];
};
const f64 = (v) => { const d = new DataView(new ArrayBuffer(8)); d.setFloat64(0, v); return [...new Uint8Array(d.buffer)]; };

export function webm({ seconds, rate = 48000, channels = 2, scale = 1e6 } = {}) {
  const info = [el([0x2a, 0xd7, 0xb1], be32(scale)), seconds === undefined ? [] : el([0x44, 0x89], f64((seconds * 1e9) / scale))];
  const audio = el([0xe1], [el([0xb5], f64(rate)), el([0x9f], [channels])]);
  const tracks = el([0x16, 0x54, 0xae, 0x6b], el([0xae], audio));
  return bytes(el([0x1a, 0x45, 0xdf, 0xa3], el([0x42, 0x82], text('webm'))), el([0x18, 0x53, 0x80, 0x67], [el([0x15, 0x49, 0xa9, 0x66], info.flat()), tracks]));
}
