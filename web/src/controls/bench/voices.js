// The VOICES page's sections: OSCILLATOR BANK and BEAT.
import { WAVEFORMS } from '../../foundation/field-store.js';
import { setText, quietly } from './dom.js';
import { stepFrequency, panText, beatLit } from './bench-math.js';

export const WAVES = Object.freeze([
  ['sine', 'SIN'], ['triangle', 'TRI'], ['sawtooth', 'SAW'], ['square', 'SQR'], ['harmonic', 'HRM'],
  ['glass', 'GLS'], ['vox', 'VOX'], ['prophet', 'PRO'], ['sculpt', 'SCP'],
].filter(([id]) => WAVEFORMS.includes(id)).map(([id, label]) => Object.freeze({ id, label })));

export const BEAT_BANDS = Object.freeze([
  ['OFF', 0], ['Δ 2.00', 2], ['θ 6.00', 6], ['SCHU 7.83', 7.83], ['α 10.00', 10], ['β 20.00', 20], ['γ 40.00', 40],
].map(([label, rate]) => Object.freeze({ label, rate })));

const BEAT_MODES = Object.freeze([
  { id: 'binaural', label: 'BIN', title: 'one tone per ear — the beat made in the head; headphones required', note: 'carrier R = carrier + beat · headphones required' },
  { id: 'monaural', label: 'MONO', title: 'both tones in the air — the beat is physical; speakers suffice', note: 'both tones, both ears — the beat lives in the air' },
  { id: 'isochronic', label: 'ISO', title: 'one tone switched at the beat rate — strongest evoked response; no headphones needed', note: 'the carrier gated at the beat rate — audible on any speaker' },
].map((m) => Object.freeze(m)));

const REAL_PAD_FAILED = 'REAL PAD COULD NOT LOAD · ';

export function buildOscillators(c, body) {
  const { el, button, grid, lit, slider } = c.kit;
  const { audio } = c;
  const rows = audio.voices.map((voice, i) => {
    const id = voice.id;
    const target = `voice:${id}`;
    const v = () => audio.voices[i];
    const block = el('div', 'bench-osc');
    const head = el('div', 'bench-osc-head', `OSC·${id}${i === 0 ? ' · CARRIER' : ''}`);
    const toggle = button('ACTIVE', { cls: 'bench-osc-toggle' });
    toggle.addEventListener('click', () => {
      c.send(target, 'muted', v().on);
      repaint();
      c.carrierChanged();
    });
    const freq = el('span', 'bench-value');
    const step = (dir) => {
      const cur = v().freq;
      const next = stepFrequency(cur, dir);
      if (next !== cur) {
        if (i === 0) c.send('carrier', 'freqHz', next);
        else c.send(target, 'freqHz', next);
      }
      repaint();
      c.carrierChanged();
    };
    const down = button('−', { onClick: () => step(-1) });
    const up = button('+', { onClick: () => step(1) });
    const waves = WAVES.map((w) => {
      const b = button(w.label, { title: w.id });
      b.addEventListener('click', () => {
        c.send(target, 'waveform', w.id);
        repaint();
      });
      return { b, id: w.id };
    });
    const level = slider('LEVEL', {
      min: 0, max: 100, value: 0,
      onInput: (n) => {
        if (i === 0) c.send('carrier', 'amplitude', n / 100);
        else c.send(target, 'level', n / 100);
        level.show(Number(v().level).toFixed(2));
      },
    });
    const pan = slider('PAN', {
      min: -100, max: 100, value: 0,
      onInput: (n) => {
        c.send(target, 'pan', n / 100);
        pan.show(panText(v().pan));
      },
    });
    head.append(toggle);
    block.append(head, grid('bench-row', [down, freq, el('span', 'bench-unit', 'Hz'), up]), grid('bench-grid-9', waves.map((w) => w.b)), level.row, pan.row);
    body.append(block);
    function repaint() {
      const now = v();
      setText(toggle, now.on ? 'ACTIVE' : 'MUTED');
      lit(toggle, now.on);
      setText(freq, Number(now.freq).toFixed(2));
      level.input.value = String(Math.round(now.level * 100));
      level.show(Number(now.level).toFixed(2));
      pan.input.value = String(Math.round(now.pan * 100));
      pan.show(panText(now.pan));
      for (const w of waves) lit(w.b, w.id === now.wave);
    }
    repaint();
    return { repaint };
  });

  const real = button('CARRIER · SYNTH', { cls: 'bench-real' });
  const realStatus = el('div', 'bench-status');
  const relabel = () => {
    setText(real, audio.prophetReal ? 'CARRIER · REAL' : 'CARRIER · SYNTH');
    lit(real, audio.prophetReal);
  };
  relabel();
  real.addEventListener('click', () => {
    real.disabled = true;
    setText(realStatus, '');
    Promise.resolve()
      .then(() => audio.setProphetReal(!audio.prophetReal))
      .catch((e) => {
        setText(realStatus, REAL_PAD_FAILED + String((e && e.message) || 'the recorded pad is unavailable'));
      })
      .finally(() => {
        real.disabled = false;
        relabel();
      });
  });
  const strike = button('STRIKE', { title: 'strike one real Prophet-5 note at the carrier’s pitch — a manual gesture, never automatic, so the field still arrives in silence' });
  strike.addEventListener('click', () => {
    quietly(() => audio.strike(audio.voices[0].freq));
  });
  body.append(grid('bench-grid-2', [real, strike]), realStatus);
  return { repaint: () => rows.forEach((r) => r.repaint()) };
}

export function buildBeat(c, body) {
  const { button, grid, lit, note } = c.kit;
  const { audio } = c;
  const bands = BEAT_BANDS.map((band) => {
    const b = button(band.label);
    b.addEventListener('click', () => {
      audio.setBeat(band.rate);
      light();
    });
    return { b, rate: band.rate };
  });
  const modes = BEAT_MODES.map((m) => {
    const b = button(m.label, { title: m.title });
    b.addEventListener('click', () => {
      audio.setBeatMode(m.id);
      light();
    });
    return { b, m };
  });
  const modeNote = note('');
  function light() {
    for (const x of bands) lit(x.b, beatLit(audio.beat, x.rate));
    for (const x of modes) lit(x.b, x.m.id === audio.beatMode);
    const m = BEAT_MODES.find((x) => x.id === audio.beatMode);
    setText(modeNote, m ? m.note : '');
  }
  light();
  body.append(grid('bench-grid-4', bands.map((x) => x.b)), grid('bench-grid-3', modes.map((x) => x.b)), modeNote);
}
