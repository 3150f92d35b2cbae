// 16-bit PCM WAV bytes from an audio buffer (anything with numberOfChannels, sampleRate,
// length and getChannelData). One allocation, one pass.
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

export function encodeWav(buffer) {
  const channels = Math.min(2, buffer.numberOfChannels);
  const rate = buffer.sampleRate;
  const frames = buffer.length;
  if (!(channels >= 1) || !Number.isInteger(frames) || frames < 0) throw new RangeError('encodeWav: not an audio buffer');
  const dataSize = frames * channels * 2;
  if (dataSize > WAV_MAX_DATA_BYTES) {
    throw new RangeError(`encodeWav: ${frames} frames need ${dataSize} bytes, more than a WAV file can hold`);
  }
  const out = new ArrayBuffer(HEADER_BYTES + dataSize);
  const view = new DataView(out);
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
  const pcm = new Int16Array(out, HEADER_BYTES, frames * channels);
  for (let c = 0; c < channels; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0, j = c; i < frames; i++, j += channels) pcm[j] = sampleToInt16(data[i]);
  }
  // Int16Array writes in the platform's order; WAV is little-endian.
  if (new Uint8Array(new Uint16Array([1]).buffer)[0] !== 1) {
    for (let j = 0; j < pcm.length; j++) view.setInt16(HEADER_BYTES + j * 2, pcm[j], true);
  }
  return new Uint8Array(out);
}
