// The ten one-tap experiences: each a complete, deterministic setup around a binaural
// beat, so the same tap gives the same instrument and a plate reproduces it.

const xp = (id, name, band, beat, carrier, suiteId, chamber, pitch, shimmer, lens, note) =>
  Object.freeze({ id, name, band, beat, carrier, suiteId, chamber, pitch, shimmer, lens, note });

export const EXPERIENCES = Object.freeze([
  xp('deep-delta', 'DEEP', 'Δ 2 Hz', 2, 136.1, 'berc-1', 'deep', -2, 0, 6,
    'delta beat over a rocking pedal — the slowest drift'),
  xp('theta', 'THETA', 'θ 6 Hz', 6, 136.1, 'noct-1', 'deep', -2, 0, 7,
    'theta beat under the night piece'),
  xp('flow', 'FLOW', 'α·θ 8 Hz', 8, 141.27, 'valse-1', 'glass', 0, 0.2, 2,
    'the alpha–theta border, a gentle waltz — a state named, not promised'),
  xp('schumann', 'SCHUMANN', '7.83 Hz', 7.83, 136.1, 'organ-1', 'grain', 0, 0.15, 5,
    'the Schumann resonance over stone arches'),
  xp('concentration', 'CONCENTRATION', 'β 14 Hz', 14, 144.72, 'etud-1', 'glass', 1, 0.3, 2,
    'a low-beta beat over a quint-circle study — the attention band'),
  xp('alpha', 'ALPHA', 'α 10 Hz', 10, 141.27, 'pedal-1', 'glass', 0, 0.15, 0,
    'alpha beat over a slow pair — quiet attention'),
  xp('focus-beta', 'FOCUS', 'β 20 Hz', 20, 144.72, 'etud-1', 'glass', 2, 0.35, 2,
    'beta beat over a quint-circle study'),
  xp('gamma-40', 'GAMMA', 'γ 40 Hz', 40, 183.58, 'etud-5', 'shimmer', 3, 0.45, 4,
    '40 Hz — the most-studied sensory line (GENUS lineage); a binaural analog, promising, not proven'),
  xp('aigu', 'AIGU', '✧ shimmer', 6, 136.1, 'organ-1', 'shimmer', 0, 0.8, 3,
    'the high airy register — some feel a tingling settle; a sensation, not a mechanism. gentle, level-limited.'),
  xp('manifestation', 'MANIFESTATION', 'MI 528', 6, 528.0, 'berc-1', 'grain', 0, 0.25, 0,
    'a traditional intention over the 528 tone — folklore, not a mechanism; named because the practice names it'),
]);

/** The experience with that id, or null. */
export function experienceById(id) {
  return EXPERIENCES.find((x) => x.id === id) ?? null;
}
