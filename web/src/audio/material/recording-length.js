// How long a recording is by its container's own header, read before anything is decoded: a
// compressed file far under the size limit can decode to gigabytes, so the decoded length is
// bounded from what the file says of itself. Pure: bytes in, a description out, never a throw.
//
// The answer is {container, rate, channels, frames, exact} (frames at the file's own rate;
// `exact` false where the count is estimated from the bytes, as for a constant-rate MP3 without
// a frame count), or null when the container is unknown or does not carry its length.

const view = (b) => new DataView(b.buffer, b.byteOffset, b.byteLength);
const ascii = (b, at, text) => at >= 0 && at + text.length <= b.length && [...text].every((c, i) => b[at + i] === c.charCodeAt(0));
const u16le = (b, at) => b[at] | (b[at + 1] << 8);
const u32le = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 0x1000000;
const u32be = (b, at) => b[at] * 0x1000000 + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
const u64le = (b, at) => u32le(b, at) + u32le(b, at + 4) * 2 ** 32;
const u64be = (b, at) => u32be(b, at) * 2 ** 32 + u32be(b, at + 4);
const fits = (b, at, n) => at >= 0 && at + n <= b.length;

const answer = (container, rate, channels, frames, exact = true) => (
  rate > 0 && channels > 0 && Number.isFinite(frames) && frames >= 0
    ? { container, rate, channels, frames: Math.floor(frames), exact }
    : null);

// RIFF/WAVE: the data chunk's size over the block, cut to the bytes really present (a stream
// written without its final size says 0 or 0xffffffff); a compressed WAV by its fact chunk.
function wav(b) {
  let fmt = null;
  let fact = null;
  for (let at = 12; fits(b, at, 8);) {
    const size = u32le(b, at + 4);
    const body = at + 8;
    if (ascii(b, at, 'fmt ') && fits(b, body, 16)) {
      fmt = { tag: u16le(b, body), channels: u16le(b, body + 2), rate: u32le(b, body + 4), block: u16le(b, body + 12) };
      if (fmt.tag === 0xfffe && fits(b, body, 26)) fmt.tag = u16le(b, body + 24);
    } else if (ascii(b, at, 'fact') && fits(b, body, 4)) {
      fact = u32le(b, body);
    } else if (ascii(b, at, 'data')) {
      if (!fmt) return null;
      const present = b.length - body;
      const bytes = size === 0 || size === 0xffffffff ? present : Math.min(size, present);
      const pcm = fmt.tag === 1 || fmt.tag === 3;
      if (pcm && fmt.block > 0) return answer('wav', fmt.rate, fmt.channels, bytes / fmt.block);
      return fact === null ? null : answer('wav', fmt.rate, fmt.channels, fact);
    }
    at = body + size + (size & 1);
  }
  return null;
}

// The 80-bit extended float of an AIFF sample rate.
function extended(b, at) {
  const exponent = ((b[at] & 0x7f) << 8) | b[at + 1];
  const mantissa = u32be(b, at + 2) * 2 ** 32 + u32be(b, at + 6);
  return exponent === 0 && mantissa === 0 ? 0 : mantissa * 2 ** (exponent - 16383 - 63);
}

function aiff(b) {
  for (let at = 12; fits(b, at, 8);) {
    const size = u32be(b, at + 4);
    if (ascii(b, at, 'COMM') && fits(b, at + 8, 18)) {
      return answer('aiff', extended(b, at + 16), (b[at + 8] << 8) | b[at + 9], u32be(b, at + 10));
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

// FLAC STREAMINFO: 20 bits of rate, 3 of channels − 1, 36 of total samples (0: unknown).
function streamInfo(b, at, container) {
  if (!fits(b, at, 18)) return null;
  const rate = (b[at + 10] << 12) | (b[at + 11] << 4) | (b[at + 12] >> 4);
  const channels = ((b[at + 12] >> 1) & 7) + 1;
  const total = (b[at + 13] & 0x0f) * 2 ** 32 + u32be(b, at + 14);
  return total > 0 ? answer(container, rate, channels, total) : null;
}

function flac(b, at) {
  return (b[at + 4] & 0x7f) === 0 ? streamInfo(b, at + 8, 'flac') : null;
}

// Ogg: the first packet names the codec; the last page of that stream holds the end's
// granule position, in frames at the codec's rate (Opus: 48 kHz, less the pre-skip).
function ogg(b) {
  if (!fits(b, 0, 28)) return null;
  const serial = u32le(b, 14);
  const segments = b[26];
  const packet = 27 + segments;
  let head = null;
  if (ascii(b, packet, '\x01vorbis') && fits(b, packet, 16)) head = { codec: 'vorbis', channels: b[packet + 11], rate: u32le(b, packet + 12), skip: 0 };
  else if (ascii(b, packet, 'OpusHead') && fits(b, packet, 12)) head = { codec: 'opus', channels: b[packet + 9], rate: 48000, skip: u16le(b, packet + 10) };
  else if (ascii(b, packet, '\x7fFLAC') && ascii(b, packet + 9, 'fLaC')) return streamInfo(b, packet + 17, 'ogg');
  if (!head) return null;
  for (let at = b.length - 27; at >= 0; at--) {
    if (b[at] !== 0x4f || !ascii(b, at, 'OggS') || u32le(b, at + 14) !== serial) continue;
    const granule = u64le(b, at + 6);
    if (granule >= 2 ** 63) continue; // −1: a page no packet ends on
    return answer('ogg', head.rate, head.channels, Math.max(0, granule - head.skip));
  }
  return null;
}

// MPEG audio: the first frame's header, then a Xing/Info or VBRI frame count, else the frame
// count a constant bit rate gives for the bytes that follow.
const MPEG_RATES = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };
const BITRATES = {
  '1-1': [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
  '1-2': [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
  '1-3': [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
  '2-1': [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
  '2-2': [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
};

function mpegFrame(b, at) {
  if (!fits(b, at, 4) || b[at] !== 0xff || (b[at + 1] & 0xe0) !== 0xe0) return null;
  const version = (b[at + 1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const layer = 4 - ((b[at + 1] >> 1) & 3);
  const bitIndex = b[at + 2] >> 4;
  const rateIndex = (b[at + 2] >> 2) & 3;
  if (version === 1 || layer === 4 || bitIndex === 0 || bitIndex === 15 || rateIndex === 3) return null;
  const v1 = version === 3;
  const kbps = BITRATES[v1 ? `1-${layer}` : `2-${layer === 1 ? 1 : 2}`][bitIndex];
  const rate = MPEG_RATES[version][rateIndex];
  const padding = (b[at + 2] >> 1) & 1;
  const mono = (b[at + 3] >> 6) === 3;
  const samples = layer === 1 ? 384 : layer === 3 && !v1 ? 576 : 1152;
  const length = layer === 1 ? (Math.floor((12000 * kbps) / rate) + padding) * 4 : Math.floor((samples / 8) * 1000 * kbps / rate) + padding;
  // The mean length over padded and unpadded frames, for a count from the bytes.
  const mean = layer === 1 ? (12000 * kbps * 4) / rate : ((samples / 8) * 1000 * kbps) / rate;
  return { v1, layer, rate, mono, samples, length, mean };
}

function mpeg(b, start) {
  // The first frame is one that a second frame follows, so a stray sync word is passed over.
  let at = start;
  let frame = null;
  for (const end = Math.min(b.length, start + 65536); at < end; at++) {
    frame = mpegFrame(b, at);
    if (frame && (at + frame.length >= b.length || mpegFrame(b, at + frame.length))) break;
    frame = null;
  }
  if (!frame) return null;
  const channels = frame.mono ? 1 : 2;
  const side = frame.layer !== 3 ? 0 : frame.v1 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const tag = at + 4 + side;
  if ((ascii(b, tag, 'Xing') || ascii(b, tag, 'Info')) && fits(b, tag, 12) && (b[tag + 7] & 1)) {
    return answer('mp3', frame.rate, channels, u32be(b, tag + 8) * frame.samples);
  }
  if (ascii(b, at + 36, 'VBRI') && fits(b, at + 36, 18)) return answer('mp3', frame.rate, channels, u32be(b, at + 50) * frame.samples);
  return answer('mp3', frame.rate, channels, Math.round((b.length - at) / frame.mean) * frame.samples, false);
}

// An ID3v2 tag's whole length, or 0.
function id3Length(b) {
  if (!ascii(b, 0, 'ID3') || !fits(b, 0, 10)) return 0;
  const size = ((b[6] & 0x7f) << 21) | ((b[7] & 0x7f) << 14) | ((b[8] & 0x7f) << 7) | (b[9] & 0x7f);
  return 10 + size + (b[5] & 0x10 ? 10 : 0);
}

// ADTS AAC: 1024 frames per raw block; the count a constant frame length gives.
const ADTS_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350];
function adts(b, at) {
  if (!fits(b, at, 7) || b[at] !== 0xff || (b[at + 1] & 0xf6) !== 0xf0) return null;
  const rate = ADTS_RATES[(b[at + 2] >> 2) & 0x0f];
  const channels = ((b[at + 2] & 1) << 2) | (b[at + 3] >> 6);
  const length = ((b[at + 3] & 3) << 11) | (b[at + 4] << 3) | (b[at + 5] >> 5);
  const blocks = (b[at + 6] & 3) + 1;
  if (!rate || !channels || length < 7) return null;
  return answer('aac', rate, channels, Math.ceil((b.length - at) / length) * blocks * 1024, false);
}

// MP4/M4A: the first sound track's media duration (mdhd) and its sample entry's channels.
function boxes(b, from, to, visit) {
  for (let at = from; at + 8 <= to;) {
    let size = u32be(b, at);
    let head = 8;
    if (size === 1 && fits(b, at, 16)) { size = u64be(b, at + 8); head = 16; }
    if (size === 0) size = to - at;
    if (size < head) return;
    const type = String.fromCharCode(b[at + 4], b[at + 5], b[at + 6], b[at + 7]);
    if (visit(type, at + head, Math.min(to, at + size)) === false) return;
    at += size;
  }
}

function mp4(b) {
  let found = null;
  boxes(b, 0, b.length, (type, body, end) => {
    if (type !== 'moov') return true;
    boxes(b, body, end, (t, tb, te) => {
      if (t !== 'trak' || found) return true;
      let media = null;
      let sound = false;
      let channels = 0;
      const walk = (from, to) => boxes(b, from, to, (x, xb, xe) => {
        if (x === 'mdia' || x === 'minf' || x === 'stbl') walk(xb, xe);
        else if (x === 'mdhd' && fits(b, xb, 24)) {
          media = b[xb] === 1 && fits(b, xb, 36)
            ? { scale: u32be(b, xb + 20), duration: u64be(b, xb + 24) }
            : { scale: u32be(b, xb + 12), duration: u32be(b, xb + 16) };
        } else if (x === 'hdlr' && ascii(b, xb + 8, 'soun')) sound = true;
        else if (x === 'stsd' && fits(b, xb, 34)) channels = (b[xb + 32] << 8) | b[xb + 33];
        return true;
      });
      walk(tb, te);
      if (sound && media && media.scale > 0) found = answer('mp4', media.scale, channels || 2, media.duration);
      return !found;
    });
    return false;
  });
  return found;
}

// Matroska/WebM: EBML variable-length numbers; Segment › Info › Duration (in TimecodeScale
// nanoseconds) and the first audio track's channels and rate. A live recording names no
// duration: its length is unknown here.
function vint(b, at, keepMarker) {
  const first = b[at];
  if (first === undefined || first === 0) return null;
  let n = 1;
  while (n <= 8 && !(first & (0x80 >> (n - 1)))) n++;
  if (n > 8 || !fits(b, at, n)) return null;
  let value = keepMarker ? first : first & (0xff >> n);
  for (let i = 1; i < n; i++) value = value * 256 + b[at + i];
  return { value, length: n, unknown: !keepMarker && value === 2 ** (7 * n) - 1 };
}

function ebml(b, from, to, visit) {
  for (let at = from; at < to;) {
    const id = vint(b, at, true);
    const size = id && vint(b, at + id.length, false);
    if (!size) return;
    const body = at + id.length + size.length;
    const end = size.unknown ? to : Math.min(to, body + size.value);
    visit(id.value, body, end);
    at = end;
  }
}

function float(b, at, n) {
  if (!fits(b, at, n)) return NaN;
  return n === 4 ? view(b).getFloat32(at) : n === 8 ? view(b).getFloat64(at) : NaN;
}

function uint(b, at, n) {
  let v = 0;
  for (let i = 0; i < n && i < 8; i++) v = v * 256 + b[at + i];
  return v;
}

function matroska(b) {
  let scale = 1e6;
  let duration = NaN;
  let rate = 0;
  let channels = 0;
  const SEGMENT = 0x18538067; const INFO = 0x1549a966; const TRACKS = 0x1654ae6b; const ENTRY = 0xae; const AUDIO = 0xe1;
  ebml(b, 0, b.length, (id, body, end) => {
    if (id !== SEGMENT) return;
    ebml(b, body, end, (sid, sb, se) => {
      if (sid === INFO) {
        ebml(b, sb, se, (iid, ib, ie) => {
          if (iid === 0x2ad7b1) scale = uint(b, ib, ie - ib);
          else if (iid === 0x4489) duration = float(b, ib, ie - ib);
        });
      } else if (sid === TRACKS) {
        ebml(b, sb, se, (tid, tb, te) => {
          if (tid !== ENTRY || rate) return;
          ebml(b, tb, te, (aid, ab, ae) => {
            if (aid !== AUDIO) return;
            ebml(b, ab, ae, (x, xb, xe) => {
              if (x === 0xb5) rate = float(b, xb, xe - xb);
              else if (x === 0x9f) channels = uint(b, xb, xe - xb);
            });
          });
        });
      }
    });
  });
  if (!(duration > 0) || !(rate > 0)) return null;
  return answer('webm', rate, channels || 1, (duration * scale * rate) / 1e9);
}

const asBytes = (bytes) => (bytes instanceof Uint8Array ? bytes : ArrayBuffer.isView(bytes) ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength) : new Uint8Array(bytes || 0));

/**
 * The container a recording's first bytes (twelve are enough) name: "wav", "aiff", "ogg", "mp4",
 * "webm", "id3" (an MPEG or FLAC stream behind a tag), "flac" or "mpeg" (an MPEG audio or ADTS
 * frame's sync word); null for bytes of none of them.
 */
export function recordingContainer(bytes) {
  const b = asBytes(bytes);
  if (b.length < 4) return null;
  if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WAVE')) return 'wav';
  if (ascii(b, 0, 'FORM') && (ascii(b, 8, 'AIFF') || ascii(b, 8, 'AIFC'))) return 'aiff';
  if (ascii(b, 0, 'OggS')) return 'ogg';
  if (ascii(b, 4, 'ftyp')) return 'mp4';
  if (b[0] === 0x1a && b[1] === 0x45 && b[2] === 0xdf && b[3] === 0xa3) return 'webm';
  if (ascii(b, 0, 'ID3')) return 'id3';
  if (ascii(b, 0, 'fLaC')) return 'flac';
  return b[0] === 0xff && (b[1] & 0xe0) === 0xe0 ? 'mpeg' : null;
}

/** The recording's rate, channels and length in frames by its own header, or null. */
export function readRecordingLength(bytes) {
  const b = asBytes(bytes);
  try {
    switch (recordingContainer(b)) {
      case 'wav': return wav(b);
      case 'aiff': return aiff(b);
      case 'ogg': return ogg(b);
      case 'mp4': return mp4(b);
      case 'webm': return matroska(b);
      default: {
        const tag = id3Length(b);
        if (ascii(b, tag, 'fLaC')) return flac(b, tag);
        return adts(b, tag) || mpeg(b, tag);
      }
    }
  } catch {
    return null;
  }
}
