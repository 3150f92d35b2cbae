// The STEMS archive: the mix, each stem alone and the signed plate of the same recipe, in
// one stored ZIP. The passes go through a gate (a few at a time, each built when its turn
// comes), and each pass's WAV is written straight into its place in the archive on a helper
// thread as soon as it is rendered, so the page holds no copy of the whole and never waits
// on the encoding.
import { printPass, withPrintShop, loopDuration, STEM_NAMES } from './renderer.js';
import { channelsOf } from './print-shop.js';
import { passFrames, RENDER_CHANNELS, RENDER_RATE } from './render-plan.js';
import { wavSize } from '../util/wav.js';
import { FIXED_DOS_DATE } from '../util/zip.js';
import { filePlate as defaultFilePlate } from '../seal/plate.js';

const entryNames = () => ['mix.wav', ...STEM_NAMES.map((name) => `stems/${name}.wav`)];

/** The archive's bytes: "mix.wav", "stems/<name>.wav" in stem order, "plate.json". */
export async function stemsArchive(recipe, { filePlate = defaultFilePlate, render = {} } = {}) {
  // The plate first: its size fixes the archive's layout before any pass ends.
  const plateBytes = new TextEncoder().encode(JSON.stringify(await filePlate(recipe), null, 2));
  const wav = wavSize(passFrames(loopDuration(recipe)), RENDER_CHANNELS);
  const names = entryNames();
  const entries = [...names.map((name) => ({ name, size: wav })), { name: 'plate.json', size: plateBytes.length }];
  return withPrintShop(render, names.length, async (shop) => {
    const pack = await shop.pack(entries, FIXED_DOS_DATE);
    // The mix first (the longest pass, so the others fill in beside it), then the stems; each
    // pass's channels leave the page once the helper has them.
    const passes = [[0, STEM_NAMES], ...STEM_NAMES.map((name, i) => [i + 1, [name]])];
    const written = passes.map(([index, stems]) => shop.passes(async () => {
      const rendered = await printPass(recipe, stems, { ...render, shop });
      await pack.wav(index, channelsOf(rendered, 0, RENDER_CHANNELS), RENDER_RATE, { move: true });
    }));
    written.push(pack.file(names.length, plateBytes));
    await Promise.all(written);
    return pack.close();
  });
}
