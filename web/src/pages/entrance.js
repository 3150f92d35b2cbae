// Intention groups, each naming a few lens doors. Kept for a doorway that leads by intention;
// no page imports it yet.
const group = (id, label, line, doors) => Object.freeze({ id, label, line, doors: Object.freeze(doors) });

/** Lens doors by index (0 FIELD … 12 HANDMADE). */
export const ENTRANCE_GROUPS = Object.freeze([
  group('rest', 'REST', 'a field to settle into', [0, 6, 7]),
  group('watch', 'WATCH', 'see what the sound is doing', [1, 3, 4]),
  group('shape', 'SHAPE', 'reach in and change it', [8, 10, 11]),
  group('pace', 'PACE', 'let it keep time with you', [6, 9, 2]),
  group('hand', 'HAND', 'play it with your hands', [12, 8, 11]),
]);
