// The range of a bank voice's frequency. The bank is set within 30..2000 Hz; the global
// transpose moves that range with it, and the engine holds whatever sounds to 20..12000 Hz. A
// captured or recalled frequency is held to the range at the tune it sounded under, so what was
// captured comes back as it sounded. Pure.

export const BANK_HZ = Object.freeze({ min: 30, max: 2000 });
export const SOUNDING_HZ = Object.freeze({ min: 20, max: 12000 });

/** The range of a voice's frequency under a transpose of `semis` (0 when not a number). */
export function voiceHzRange(semis) {
  const k = 2 ** ((Number.isFinite(semis) ? semis : 0) / 12);
  return {
    min: Math.max(SOUNDING_HZ.min, Math.min(SOUNDING_HZ.max, BANK_HZ.min * k)),
    max: Math.max(SOUNDING_HZ.min, Math.min(SOUNDING_HZ.max, BANK_HZ.max * k)),
  };
}

/** `hz` held to the voice range under `semis`. */
export function clampVoiceHz(hz, semis) {
  const { min, max } = voiceHzRange(semis);
  return Math.min(max, Math.max(min, hz));
}
