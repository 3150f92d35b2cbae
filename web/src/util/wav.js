// 16-bit PCM WAV bytes from an audio buffer (anything with numberOfChannels, sampleRate,
// length and getChannelData), or written in place from channel arrays. One allocation, one pass.
const HEADER_BYTES = 44;
const RIFF_MAX = 0xffffffff;

/** The largest data size a RIFF file can describe (its size field counts 36 more bytes). */
export const WAV_MAX_DATA_BYTES = RIFF_MAX - 36;

function writeAscii(view, at, text) {
  for (let i = 0; i < text.length; i++) view.setUint8(at + i, text.charCodeAt(i));
}

/** A sample in −1..1 as a signed 16-bit integer; beyond ±1 (infinities too) it clips, NaN writes silence. */
export function sampleToInt16(s) {
  if (Number.isNaN(s)) return 0;
  const c = s < -1 ? -1 : s > 1 ? 1 : s;
  return Math.trunc(c < 0 ? c * 0x8000 : c * 0x7fff);
}

const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
const RUN = 16384; // samples converted at a time into an aligned scratch run

/** Bytes of the WAV file of `frames` frames of `channels` (1 or 2); throws past the format's size. */
export function wavSize(frames, channels) {
  if (!(channels >= 1) || !Number.isInteger(frames) || frames < 0) throw new RangeError('encodeWav: not an audio buffer');
  const dataSize = frames * channels * 2;
  if (dataSize > WAV_MAX_DATA_BYTES) {
    throw new RangeError(`encodeWav: ${frames} frames need ${dataSize} bytes, more than a WAV file can hold`);
  }
  return HEADER_BYTES + dataSize;
}

/**
 * Writes the WAV file of `data` (one or two channel arrays of one length) at `rate` into `out`,
 * a byte view of exactly `wavSize` bytes at any offset (inside an archive, say).
 */
export function writeWav(out, data, rate) {
  const channels = data.length;
  const frames = data[0].length;
  const dataSize = wavSize(frames, channels) - HEADER_BYTES;
  const view = new DataView(out.buffer, out.byteOffset, out.byteLength);
  writeAscii(view, 0, 'RIFF');
  view.setUint32(4, 36 + dataSize, true);
  writeAscii(view, 8, 'WAVE');
  writeAscii(view, 12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  writeAscii(view, 36, 'data');
  view.setUint32(40, dataSize, true);
  const pcm = new Int16Array(RUN * channels);
  const pcmBytes = new Uint8Array(pcm.buffer);
  for (let from = 0; from < frames; from += RUN) {
    const len = Math.min(RUN, frames - from);
    for (let c = 0; c < channels; c++) {
      const d = data[c];
      for (let i = 0, j = c; i < len; i++, j += channels) pcm[j] = sampleToInt16(d[from + i]);
    }
    const at = HEADER_BYTES + from * channels * 2;
    if (LITTLE_ENDIAN) out.set(pcmBytes.subarray(0, len * channels * 2), at);
    else for (let j = 0; j < len * channels; j++) view.setInt16(at + j * 2, pcm[j], true);
  }
  return out;
}

/** The WAV bytes of `buffer`'s first two channels. */
export function encodeWav(buffer) {
  const channels = Math.min(2, buffer.numberOfChannels);
  const frames = buffer.length;
  const out = new Uint8Array(wavSize(frames, channels));
  const data = Array.from({ length: channels }, (_, c) => buffer.getChannelData(c));
  return writeWav(out, data, buffer.sampleRate);
}
