// What a print's helper thread does, as plain functions (the worker runs them, and the page
// runs the same ones where no worker starts): the chamber's FFT pass, with the room's spectrum
// computed once (or received) and kept for every pass of the print, and the archive, each WAV
// written and summed straight into its place in the ZIP.
import { convolveStereo, impulseSpectrum } from '../audio/fft-convolve.js';
import { writeWav } from '../util/wav.js';
import { planZip, crc32 } from '../util/zip.js';

/** The operations, by name; each answers a body or [body, transfer list]. */
export function makePrintOps({ pause } = {}) {
  let room = null; // {impulse, scale, spectrum}
  let pack = null;
  return {
    ping: () => ({}),
    room: ({ impulse, scale, spectrum }) => {
      room = { impulse, scale, spectrum: spectrum ?? impulseSpectrum(impulse, scale) };
      return spectrum ? {} : { spectrum: room.spectrum };
    },
    convolve: async ({ input }) => {
      const out = await convolveStereo(input, room.impulse, room.scale, { pause, spectrum: room.spectrum });
      return [{ out }, out.map((c) => c.buffer)];
    },
    'pack-open': ({ entries, stamp }) => {
      pack = planZip(entries, { stamp });
      return {};
    },
    'pack-wav': ({ index, channels, rate }) => {
      pack.seal(index, crc32(writeWav(pack.data(index), channels, rate)));
      return {};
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
