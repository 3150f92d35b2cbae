// Reference climates for edition authors to copy into an edition's climate block. The Player
// never reads this table; the built-in edition carries the first.
const climate = (id, [vessel, field, ink, trace, accent], ambient, bloom, grain, motion) => Object.freeze({
  id, v: 1, palette: Object.freeze({ vessel, field, ink, trace, accent }), ambient, bloom, grain, motion, typographyAccent: 'accent',
});

export const PLAYER_V1_CLIMATES = Object.freeze([
  climate('kestrine', ['#100A06', '#000000', '#E7DEC9', '#6F6455', '#B5613A'], 0.46, 0.62, 0.22, 0.9),
  climate('halcyne', ['#060A11', '#000000', '#D6E0EC', '#57606E', '#6A9FC6'], 0.5, 0.46, 0.14, 1.23),
  climate('lunevo', ['#0C0A10', '#000000', '#E4E0EA', '#6A6474', '#9A8BB0'], 0.42, 0.54, 0.1, 1.07),
]);

export function playerV1Climate(id) {
  const found = PLAYER_V1_CLIMATES.find((c) => c.id === id);
  if (!found) throw new Error(`Unknown Player V1 climate: ${id}`);
  return found;
}
