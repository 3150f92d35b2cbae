// The thirteen lens slots of the page, in their fixed order: a lens index is a position here,
// stored by recipes, experiences and catalogue entries. Every lens is imported here, so a
// broken lens module fails the page's load instead of quietly losing its slot.
import { FIELD } from '../lenses/field.js';
import { TOPOLOGY } from '../lenses/topology.js';
import { ORBITAL } from '../lenses/orbital.js';
import { CYMATICS } from '../lenses/cymatics.js';
import { NEURAL } from '../lenses/neural.js';
import { MAGNETIC } from '../lenses/magnetic.js';
import { BREATH } from '../lenses/breathlens.js';
import { SPECIMEN } from '../lenses/specimen.js';
import { CONSOLE } from '../lenses/console.js';
import { CYCLE } from '../lenses/cyclelens.js';
import { CHAIN } from '../lenses/chainlens.js';
import { SPATIAL } from '../lenses/spatial.js';
import { HANDMADE } from '../lenses/handmade/handmade.js';

const slot = (id, name, module, { rail = true, railClass = null, lens = null } = {}) => Object.freeze({ id, name, module, rail, railClass, lens });

export const LENS_SLOTS = Object.freeze([
  slot('L·01', 'FIELD', './lenses/field.js', { lens: FIELD }),
  slot('L·02', 'TOPOLOGY', './lenses/topology.js', { lens: TOPOLOGY }),
  slot('L·03', 'ORBITAL', './lenses/orbital.js', { lens: ORBITAL }),
  slot('L·04', 'CYMATICS', './lenses/cymatics.js', { lens: CYMATICS }),
  slot('L·05', 'NEURAL', './lenses/neural.js', { lens: NEURAL }),
  slot('L·06', 'MAGNETIC', './lenses/magnetic.js', { rail: false, lens: MAGNETIC }),
  slot('L·07', 'BREATH', './lenses/breathlens.js', { lens: BREATH }),
  slot('L·08', 'SPECIMEN', './lenses/specimen.js', { lens: SPECIMEN }),
  slot('L·09', 'CONSOLE', './lenses/console.js', { railClass: 'lens-console', lens: CONSOLE }),
  slot('L·10', 'CYCLE', './lenses/cyclelens.js', { lens: CYCLE }),
  slot('L·11', 'CHAIN', './lenses/chainlens.js', { lens: CHAIN }),
  slot('L·12', 'SPATIAL', './lenses/spatial.js', { lens: SPATIAL }),
  slot('L·13', 'HANDMADE', './lenses/handmade.js', { lens: HANDMADE }),
]);

export const HIDDEN_LENS = 5;
export const ORBITAL_INDEX = 2;

/** A lens object in a module: the export named like the lens, else the default export. */
export function lensFromModule(mod, name) {
  const lens = mod && (mod[name] || mod.default);
  return lens && typeof lens.render === 'function' ? lens : null;
}

/** The LENSES array (13 entries, null where no lens is built); `importer(path)` loads a module. */
export async function loadLenses(importer) {
  return Promise.all(LENS_SLOTS.map(async (s) => {
    if (s.lens) return s.lens;
    try {
      return lensFromModule(await importer(s.module), s.name);
    } catch {
      return null;
    }
  }));
}

// What each shaping lens is bound to at boot, by lens index: the audio engine (with the
// callback that repaints the bench's voice rows where the lens moves voices) or the cycle
// sequencer.
const BINDS = Object.freeze({
  8: ({ audio, onVoicesChanged }) => [audio, onVoicesChanged],
  9: ({ cycle }) => [cycle],
  10: ({ audio }) => [audio],
  11: ({ audio }) => [audio],
  12: ({ audio, onVoicesChanged }) => [audio, onVoicesChanged],
});

/** Binds the shaping lenses present in `lenses`; `guard(what, fn)` reports a failing bind. */
export function bindLenses(lenses, engines, guard = (what, fn) => fn()) {
  for (const [index, args] of Object.entries(BINDS)) {
    const lens = lenses[Number(index)];
    if (lens && typeof lens.bind === 'function') guard(`lens ${lens.id} bind`, () => lens.bind(...args(engines)));
  }
}
