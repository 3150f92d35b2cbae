// The BANK page: the calibration series, each reference tuning the whole bank.
import { PLANETARY, MERIDIAN, SOLFEGGIO, applyPreset } from '../../catalogue/presets.js';

export const SERIES = Object.freeze({ PLANETARY, MERIDIAN, SOLFEGGIO });

/** One section's builder; `shared` is the set of reference buttons of all three series. */
export function seriesBuilder(list, shared) {
  return (c, body) => {
    const { el, button, grid, lit } = c.kit;
    const buttons = list.map((ref) => {
      const b = button('', { cls: 'bench-ref' });
      b.append(el('span', 'bench-ref-label', ref.label), el('span', 'bench-ref-freq', `${ref.freq.toFixed(2)} Hz`));
      b.addEventListener('click', () => {
        applyPreset(c.audio, ref.freq);
        for (const other of shared) lit(other, other === b);
        c.voicesChanged();
      });
      shared.push(b);
      return b;
    });
    body.append(grid('bench-grid-2', buttons));
  };
}
