// The STEMS archive: the mix, each stem alone and the signed plate of the same recipe, in
// one stored ZIP.
import { renderMix, renderStems, STEM_NAMES } from './renderer.js';
import { encodeWav } from '../util/wav.js';
import { makeZip, FIXED_DOS_DATE } from '../util/zip.js';
import { filePlate as defaultFilePlate } from '../seal/plate.js';

/** The archive's bytes: "mix.wav", "stems/<name>.wav" in stem order, "plate.json". */
export async function stemsArchive(recipe, { filePlate = defaultFilePlate, render = {} } = {}) {
  const [mix, stems, plate] = await Promise.all([renderMix(recipe, render), renderStems(recipe, render), filePlate(recipe)]);
  const files = [{ name: 'mix.wav', data: encodeWav(mix) }];
  for (const name of STEM_NAMES) files.push({ name: `stems/${name}.wav`, data: encodeWav(stems[name]) });
  files.push({ name: 'plate.json', data: new TextEncoder().encode(JSON.stringify(plate, null, 2)) });
  return makeZip(files, { stamp: FIXED_DOS_DATE });
}
