// What a print's helper thread does, as plain functions (the worker runs them, and the page
// runs the same ones where no worker starts): the chamber's FFT pass, with the room's spectrum
// computed once (or received) and kept for every pass of the print, and the archive, each WAV
// written and summed straight into its place in the ZIP.
import { convolveStereo, convolutionScratch, impulseSpectrum } from '../audio/chamber/fft-convolve.js';
import { writeWav } from '../util/wav.js';
import { planZip, crc32 } from '../util/zip.js';

/** The operations, by name; each answers a body or [body, transfer list]. */
export function makePrintOps({ pause } = {}) {
  let room = null; // {impulse, scale, spectrum, scratch}
  let pack = null;
  return {
    ping: () => ({}),
    room: ({ impulse, scale, spectrum }) => {
      const scratch = convolutionScratch(impulse[0].length);
      room = { impulse, scale, scratch, spectrum: spectrum ?? impulseSpectrum(impulse, scale, scratch.n, scratch) };
      return {};
    },
    spectrum: () => ({ spectrum: room.spectrum }),
    // The signal and the arrays to write the chamber's into come in and go back out.
    convolve: async ({ input, into }) => {
      const out = await convolveStereo(input, room.impulse, room.scale, { pause, spectrum: room.spectrum, into, scratch: room.scratch });
      return [{ input, out }, [...input, ...out].map((c) => c.buffer)];
    },
    'pack-open': ({ entries, stamp }) => {
      pack = planZip(entries, { stamp });
      return {};
    },
    // The channels may arrive moved (their pass has no more use for them).
    'pack-wav': ({ index, channels, rate }) => {
      pack.seal(index, crc32(writeWav(pack.data(index), channels, rate)));
      return [{ channels }, channels.map((c) => c.buffer)]; // back, for the page to fill again
    },
    'pack-file': ({ index, bytes }) => {
      const at = pack.data(index);
      at.set(bytes);
      pack.seal(index, crc32(at));
      return {};
    },
    'pack-close': () => {
      const { bytes } = pack;
      pack = null;
      return [{ bytes }, [bytes.buffer]];
    },
  };
}
