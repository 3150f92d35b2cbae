// The provenance tiers: every frequency-bearing surface states its epistemic weight by
// naming the relation, never by denying a claim.

const tier = (key, tag, caveat) => Object.freeze({ key, tag, caveat });

export const PROVENANCE = Object.freeze({
  physics: tier('physics', 'PHYSICS', 'observed as geometry, drawn from the live signal'),
  provenance: tier('provenance', 'PROVENANCE', 'an interpretation of orbital periods'),
  entrainment: tier('entrainment', 'ENTRAINMENT', 'an experience of rhythmic entrainment · stereo transducers required'),
  tradition: tier('tradition', 'TRADITION', 'an interpretation of a traditional tuning ladder'),
  measurement: tier('measurement', 'MEASUREMENT', 'observed on this device · nothing recorded, nothing leaves it'),
  orientation: tier('orientation', 'ORIENTATION', 'an orientation of the field'),
});

/** The tier of that key, or null for a key the table does not hold. */
export function provenanceTier(key) {
  return (typeof key === 'string' && Object.hasOwn(PROVENANCE, key) && PROVENANCE[key]) || null;
}
