// A WAV of a steady tone written by a test, for the fake microphone to loop: stereo, 16-bit PCM
// at half scale, optionally with upper harmonics (amplitudes relative to the fundamental).
import fs from 'node:fs';

export function writeToneWav(file, { hz = 330, seconds = 10, rate = 48000, harmonics = [1] } = {}) {
  const frames = rate * seconds;
  const data = Buffer.alloc(frames * 4);
  const scale = 0x3fff / harmonics.reduce((a, b) => a + Math.abs(b), 0);
  for (let i = 0; i < frames; i++) {
    let x = 0;
    harmonics.forEach((a, k) => { x += a * Math.sin((2 * Math.PI * hz * (k + 1) * i) / rate); });
    const v = Math.round(x * scale);
    data.writeInt16LE(v, i * 4);
    data.writeInt16LE(v, i * 4 + 2);
  }
  fs.writeFileSync(file, Buffer.concat([wavHeader(data.length, rate), data]));
}

/** The 44-byte header of a stereo 16-bit PCM WAV whose data is `bytes` long. */
export function wavHeader(bytes, rate = 48000) {
  const h = Buffer.alloc(44);
  h.write('RIFF', 0); h.writeUInt32LE(36 + bytes, 4); h.write('WAVE', 8);
  h.write('fmt ', 12); h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(2, 22);
  h.writeUInt32LE(rate, 24); h.writeUInt32LE(rate * 4, 28); h.writeUInt16LE(4, 32); h.writeUInt16LE(16, 34);
  h.write('data', 36); h.writeUInt32LE(bytes, 40);
  return h;
}
