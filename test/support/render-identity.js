// The reference renders whose bytes must stay fixed: three built-in fields (each a full mix)
// and one STEMS archive, hashed in the page. Loaded by a page from the static server.
import { EXPERIENCES } from '/web/src/catalogue/experiences.js';

const fromExperience = (id, suiteClock, bpm) => {
  const x = EXPERIENCES.find((e) => e.id === id);
  return {
    v: 2,
    voices: [
      { on: true, freq: x.carrier, wave: 'sine', level: 0.4, pan: 0 },
      { on: true, freq: x.carrier * 1.5, wave: 'glass', level: 0.14, pan: 0.35 },
      { on: false, freq: x.carrier * 2, wave: 'sine', level: 0.1, pan: 0 },
    ],
    suite: { id: x.suiteId, clock: suiteClock }, bpm, complexity: 3, beat: x.beat, pitch: x.pitch,
    suiteWave: 'prophet', chamberIR: x.chamber, chamber: 0.5, echo: 0.2,
  };
};

export const REFERENCE_FIELDS = Object.freeze({
  'noct-2': {
    v: 2,
    voices: [{ on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 }, { on: true, freq: 164.81, wave: 'glass', level: 0.14, pan: 0.35 }, { on: false, freq: 220, wave: 'sine', level: 0.1, pan: 0 }],
    suite: { id: 'noct-2', clock: 'bpm' }, bpm: 100, complexity: 3, beat: 4, chamberIR: 'synth',
  },
  theta: fromExperience('theta', 'bpm', 150),
  flow: fromExperience('flow', 2.5, 96),
});

export const REFERENCE_ARCHIVE = 'noct-2';

export async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** {field: sha256 of its mix WAV, ..., archive: sha256 of the STEMS ZIP}; `render` goes to the renderer. */
export async function referenceHashes(render = {}) {
  const { renderMix } = await import('/web/src/render/renderer.js');
  const { stemsArchive } = await import('/web/src/render/stems-archive.js');
  const { encodeWav } = await import('/web/src/util/wav.js');
  const out = {};
  for (const [name, recipe] of Object.entries(REFERENCE_FIELDS)) out[name] = await sha256(encodeWav(await renderMix(recipe, render)));
  out.archive = await sha256(await stemsArchive(REFERENCE_FIELDS[REFERENCE_ARCHIVE], { render, filePlate: async () => ({ plate: 'fixed' }) }));
  return out;
}
