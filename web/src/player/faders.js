// The Player's blade faders (LEVEL, VEIL, ROOM) and beat section, built in code. Text comes from
// fader-text; the listening layer holds the values.
import {
  BEAT_BANDS, BEAT_DELIVERIES, faderPosition, faderValueText, atmosphereWord, faderKeyTarget, activeBand, beatNote,
} from './fader-text.js';
import { PLAYER_RUNTIME_LIMITS } from './runtime-state.js';
import { clamp } from '../util/numbers.js';
import { el } from '../util/element.js';

const TICKS = [0, 25, 50, 75, 100];

// `onTarget(key, value)` is called with every new target the listener asks for.
export function buildFader(key, { onTarget, currentTarget }) {
  const { min, max } = PLAYER_RUNTIME_LIMITS[key];
  const root = el(document, 'div', { className: 'pl-fader' });
  root.dataset.key = key;
  const left = el(document, 'div', { className: 'pl-fader-left' });
  const label = el(document, 'span', { className: 'pl-fader-label' }, key.toUpperCase());
  const value = el(document, 'span', { className: 'pl-fader-value' });
  left.append(label, value);
  const track = el(document, 'div', { className: 'pl-fader-track' });
  track.tabIndex = 0;
  track.setAttribute('role', 'slider');
  track.setAttribute('aria-label', label.textContent);
  track.setAttribute('aria-valuemin', String(min));
  track.setAttribute('aria-valuemax', String(max));
  const fill = el(document, 'div', { className: 'pl-fader-fill' });
  const blade = el(document, 'div', { className: 'pl-fader-blade' });
  track.append(el(document, 'div', { className: 'pl-fader-hair' }), fill, blade);
  for (const t of TICKS) {
    const tick = el(document, 'i', { className: 'pl-fader-tick' });
    tick.style.left = `${t}%`;
    track.append(tick);
  }
  const word = el(document, 'span', { className: 'pl-fader-word' });
  root.append(left, track, word);

  const fromPointer = (event) => {
    const rect = track.getBoundingClientRect();
    const x = clamp((event.clientX - rect.left) / Math.max(1, rect.width));
    onTarget(key, min + x * (max - min));
  };
  let dragging = false;
  track.addEventListener('pointerdown', (event) => {
    dragging = true;
    try { track.setPointerCapture(event.pointerId); } catch {}
    fromPointer(event);
  });
  track.addEventListener('pointermove', (event) => { if (dragging) fromPointer(event); });
  const end = () => { dragging = false; };
  track.addEventListener('pointerup', end);
  track.addEventListener('pointercancel', end);
  track.addEventListener('keydown', (event) => {
    const next = faderKeyTarget(key, currentTarget(key), event);
    if (next === null) return;
    event.preventDefault();
    onTarget(key, next);
  });

  function render(values) {
    const position = faderPosition(key, values[key]);
    const pct = `${(position * 100).toFixed(2)}%`;
    fill.style.width = pct;
    blade.style.left = pct;
    const text = faderValueText(key, values);
    const atmosphere = atmosphereWord(position);
    value.textContent = text;
    word.textContent = atmosphere;
    track.setAttribute('aria-valuenow', values[key].toFixed(3));
    track.setAttribute('aria-valuetext', `${label.textContent} ${text} · ${atmosphere}`);
  }
  return { root, render };
}

// `onBeat(beat)` and `onMode(mode)` apply a choice at once.
export function buildBeatSection({ onBeat, onMode }) {
  const root = el(document, 'div', { className: 'pl-beat' });
  const bands = el(document, 'div', { className: 'pl-beat-bands' });
  const modes = el(document, 'div', { className: 'pl-beat-modes' });
  const note = el(document, 'p', { className: 'pl-beat-note' });
  const bandButtons = BEAT_BANDS.map((band) => {
    const b = el(document, 'button', { className: 'pl-beat-band' }, band.label);
    b.type = 'button';
    b.addEventListener('click', () => onBeat(band.beat));
    bands.append(b);
    return [band, b];
  });
  const modeButtons = BEAT_DELIVERIES.map((d) => {
    const b = el(document, 'button', { className: 'pl-beat-mode' }, d.label);
    b.type = 'button';
    b.title = d.tooltip;
    b.addEventListener('click', () => onMode(d.mode));
    modes.append(b);
    return [d, b];
  });
  root.append(bands, modes, note);
  function render(values) {
    const active = activeBand(values.beat);
    for (const [band, b] of bandButtons) b.classList.toggle('active', band === active);
    for (const [d, b] of modeButtons) b.classList.toggle('active', d.mode === values.beatMode);
    note.textContent = beatNote(values.beatMode, values.beat);
  }
  return { root, render };
}
