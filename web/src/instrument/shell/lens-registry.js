// The thirteen lens slots of the page, in their fixed order: a lens index is a position here,
// stored by recipes, experiences and catalogue entries. Every lens is imported here, so a
// broken lens module fails the page's load instead of quietly losing its slot.
import { FIELD } from '../../lenses/field.js';
import { TOPOLOGY } from '../../lenses/topology.js';
import { ORBITAL } from '../../lenses/orbital.js';
import { CYMATICS } from '../../lenses/cymatics.js';
import { NEURAL } from '../../lenses/neural.js';
import { MAGNETIC } from '../../lenses/magnetic.js';
import { BREATH } from '../../lenses/breathlens.js';
import { SPECIMEN } from '../../lenses/specimen.js';
import { CONSOLE } from '../../lenses/console.js';
import { CYCLE } from '../../lenses/cyclelens.js';
import { CHAIN } from '../../lenses/chainlens.js';
import { SPATIAL } from '../../lenses/spatial.js';
import { HANDMADE } from '../../lenses/handmade/handmade.js';

const slot = (id, name, lens, { rail = true, railClass = null } = {}) => Object.freeze({ id, name, rail, railClass, lens });

export const LENS_SLOTS = Object.freeze([
  slot('L·01', 'FIELD', FIELD),
  slot('L·02', 'TOPOLOGY', TOPOLOGY),
  slot('L·03', 'ORBITAL', ORBITAL),
  slot('L·04', 'CYMATICS', CYMATICS),
  slot('L·05', 'NEURAL', NEURAL),
  slot('L·06', 'MAGNETIC', MAGNETIC, { rail: false }),
  slot('L·07', 'BREATH', BREATH),
  slot('L·08', 'SPECIMEN', SPECIMEN),
  slot('L·09', 'CONSOLE', CONSOLE, { railClass: 'lens-console' }),
  slot('L·10', 'CYCLE', CYCLE),
  slot('L·11', 'CHAIN', CHAIN),
  slot('L·12', 'SPATIAL', SPATIAL),
  slot('L·13', 'HANDMADE', HANDMADE),
]);

export const HIDDEN_LENS = 5;
export const ORBITAL_INDEX = 2;

/** The page's LENSES array: the slots' lenses, in slot order. */
export const lensList = () => LENS_SLOTS.map((s) => s.lens);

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
