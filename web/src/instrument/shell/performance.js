// The instrument is also played: the computer keyboard once armed, MIDI notes from every input
// and the console object's `play` member all reach the one PlayController. Every played note
// is a real voice: it brings the instrument up from standby and pokes the lens.
import { PLAYED, PLAY_MODES, validateLoopPlayed } from '../../audio/input/played.js';
import { SUITES } from '../../composition/suites.js';
import { initMidi as platformMidi } from '../../audio/input/midi.js';
import { clamp } from '../../util/numbers.js';

/** The letter rows of an AZERTY keyboard, lower row first: up on the keyboard is up in pitch. */
export const PLAY_KEYS = Object.freeze(['q', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', 'm', 'a', 'z', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p']);
/** A pentatonic without a third, so no played note clashes with a major or minor field. */
const PLAY_SCALE = Object.freeze([0, 2, 5, 7, 9]);
const OCTAVE_RANGE = 3;
const KEY_VELOCITY = 0.7;
export const DESKTOP_ONLY_REASON = 'this instrument lives in the desktop build';

export const playLadder = (i) => 12 * Math.floor(i / 5) + PLAY_SCALE[i % 5];

const lower = (key) => (typeof key === 'string' && key.length === 1 ? key.toLowerCase() : '');
const NO_TEXT_INPUTS = new Set(['range', 'checkbox', 'radio', 'button', 'submit', 'reset', 'color', 'file', 'image']);

/**
 * Presses that type: a text input, a text area, a select, any editable element. An input that
 * takes no characters (a slider, a checkbox) does not hold the keys back.
 */
export function isTypingTarget(t) {
  if (!t || typeof t !== 'object') return false;
  const tag = typeof t.tagName === 'string' ? t.tagName.toUpperCase() : '';
  if (tag === 'INPUT') return !NO_TEXT_INPUTS.has(String(t.type || 'text').toLowerCase());
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (typeof t.isContentEditable === 'boolean') return t.isContentEditable;
  // Where the flag is not reported, the nearest editing host decides.
  return typeof t.closest === 'function' && Boolean(t.closest('[contenteditable]:not([contenteditable="false"])'));
}

/** The MIDI note of the drone's root, in key with the running harmony. */
export function rootNote(audio, suite) {
  const f = audio && audio.voices && audio.voices[0] ? audio.voices[0].freq : 0;
  const root = f > 0 ? Math.round(69 + 12 * Math.log2(f / 440)) : 60;
  const pitch = suite && Number.isFinite(suite.pitch) ? suite.pitch : 0;
  return root + pitch;
}

/** The running suite's current chord, or the first chord of the first suite. */
export function chordOffsetsOf(suite) {
  const s = suite && suite.suite;
  const chord = s && Array.isArray(s.chords) ? s.chords[suite.chordIndex] : null;
  return (chord || SUITES[0].chords[0]).offsets;
}

/**
 * The keyboard: armed or not, the play octave and the held keys. `poke(position)` is told
 * where a played key sits (0 to 19). Key releases are honoured armed or not, and matched by
 * the physical key as well, so a note never outlives its key when a modifier changed the
 * character between press and release.
 */
class KeyboardPlay {
  constructor({ play, audio, suite, ensureEngaged = () => {}, poke = () => {} }) {
    this.play = play;
    this.audio = audio;
    this.suite = suite;
    this.ensureEngaged = ensureEngaged;
    this.poke = poke;
    this.armed = false;
    this.octave = 0;
    this.held = new Map();
  }

  /** A key press; true when it was played (its default is then cancelled). */
  keyDown(e) {
    if (!this.armed || e.repeat || e.metaKey || e.ctrlKey || e.altKey || isTypingTarget(e.target)) return false;
    const key = lower(e.key);
    const position = PLAY_KEYS.indexOf(key);
    if (position < 0) return false;
    if (typeof e.preventDefault === 'function') e.preventDefault();
    this.ensureEngaged();
    const note = rootNote(this.audio, this.suite) + playLadder(position) + 12 * this.octave;
    this.play.noteOn(`kbd:${key}`, note, KEY_VELOCITY);
    this.held.set(key, { note, code: e.code || null });
    this.poke(position);
    return true;
  }

  keyUp(e) {
    let key = lower(e.key);
    if (!this.held.has(key) && e.code) {
      for (const [k, h] of this.held) if (h.code === e.code) key = k;
    }
    if (!this.held.has(key)) return false;
    this.held.delete(key);
    this.play.noteOff(`kbd:${key}`);
    return true;
  }

  /** Every held key's note ends (disarming, the window losing focus). */
  releaseKeys() {
    for (const key of [...this.held.keys()]) {
      this.held.delete(key);
      this.play.noteOff(`kbd:${key}`);
    }
  }

  setArmed(on) {
    this.armed = Boolean(on);
    if (!this.armed) this.releaseKeys();
    return this.armed;
  }

  shiftOctave(delta) {
    this.octave = clamp(this.octave + Math.sign(delta), -OCTAVE_RANGE, OCTAVE_RANGE);
    return this.octave;
  }
}

const octaveText = (n) => `PLAY OCTAVE ${n > 0 ? `+${n}` : n}`;

/** The masthead's MIDI readout: the connected inputs, "—" without one, "N/A" without MIDI. */
export function midiReadout({ supported, inputs }) {
  if (supported === false) return 'N/A';
  return inputs ? `${inputs} IN` : '—';
}

/** The LOOP PLAYED arm handed to the controller: a played capture on the suite's bar lines. */
export function createLoopPlayedArm({ audio, suite, ensureEngaged, status = () => {}, changed = () => {} }) {
  return (bars) => {
    const check = validateLoopPlayed(suite.clockMode, bars);
    if (!check.ok) {
      status(check.reason, 'info', 4200);
      return check;
    }
    if (audio.looperRecording) {
      status('A FREEZE CAPTURE IS ALREADY IN PROGRESS', 'info', 3200);
      return { ok: false, bars, reason: 'capture already in progress' };
    }
    if (!audio.engaged) ensureEngaged();
    const ok = Boolean(audio.looperArmPlayed(suite.barLength(), bars, suite.secondsUntilNextBar()));
    if (ok) {
      status(`LOOP PLAYED ARMED - ${bars} BARS`, 'ok', 2600);
      changed();
    }
    return { ok, bars, reason: ok ? null : 'unable to arm capture' };
  };
}

/**
 * The console object's `play` member. `offered` is the list the profile offers; `noteOn`
 * goes through `playNote`, which engages and pokes like every other source.
 */
function playConsole(play, { offered = PLAYED, playNote, changed = () => {} }) {
  const offeredIds = new Set(offered.map((r) => r.id));
  const after = (res) => {
    if (res && res.ok) changed();
    return res;
  };
  const setInstrument = (id) => {
    if (PLAYED.some((r) => r.id === id) && !offeredIds.has(id)) return { ok: false, id, reason: DESKTOP_ONLY_REASON };
    return after(play.setInstrument(id));
  };
  return {
    list: () => offered.map((r) => ({ id: r.id, label: r.label, playable: true })),
    get: () => ({ instrument: play.current().id, mode: play.mode() }),
    setInstrument,
    set: setInstrument,
    setMode: (mode) => after(play.setMode(mode)),
    loopBars: (bars) => after(play.loopBars(bars)),
    armLoop: () => play.armLoop(),
    noteOn: (owner, note, velocity) => playNote(owner, note, velocity),
    noteOff: (owner) => play.noteOff(owner),
    releaseAll: () => play.releaseAll(),
    modes: { ...PLAY_MODES },
  };
}

/**
 * Wires the inputs on the page. deps: {doc, win, play, audio, suite, ensureEngaged,
 * addPoke(x, y), geo() → {W, H}, status(message, kind, hold), offered, changed, initMidi}.
 * Answers {keys, startMidi() (a promise of the MIDI answer), console, shiftOctave, playNote}.
 */
export function mountPerformance(deps) {
  const { doc, win, play, audio, suite, ensureEngaged, addPoke, geo, status = () => {}, changed = () => {} } = deps;
  const initMidi = deps.initMidi || platformMidi;
  const pokeAt = (fx) => {
    const { W, H } = geo();
    addPoke(W * fx, H * 0.5);
  };
  const notePoke = (note) => pokeAt(0.2 + 0.6 * clamp((note - 36) / 48, 0, 1));
  const keys = new KeyboardPlay({ play, audio, suite, ensureEngaged, poke: (i) => pokeAt(0.14 + 0.72 * i / 20) });

  const button = doc.getElementById('play-keys');
  const showArmed = () => {
    if (!button) return;
    button.textContent = keys.armed ? '▸ PLAYING' : '▸ PLAY';
    button.classList.toggle('confirm', keys.armed);
    button.setAttribute('aria-pressed', keys.armed ? 'true' : 'false');
  };
  if (button) button.addEventListener('click', () => { keys.setArmed(!keys.armed); showArmed(); });
  showArmed();

  // Ahead of every other key handler: an armed play key is the keyboard's and nobody else's.
  win.addEventListener('keydown', (e) => {
    if (keys.keyDown(e)) e.stopImmediatePropagation();
  }, true);
  win.addEventListener('keyup', (e) => keys.keyUp(e), true);
  win.addEventListener('blur', () => keys.releaseKeys());
  doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') keys.releaseKeys(); });

  const playNote = (owner, note, velocity) => {
    ensureEngaged();
    const res = play.noteOn(owner, note, velocity);
    if (res && res.ok) notePoke(Number(note));
    return res;
  };

  const readout = doc.getElementById('ro-midi');
  const midiState = { supported: null, inputs: 0 };
  const showMidi = () => {
    if (!readout) return;
    const text = midiReadout(midiState);
    if (readout.textContent !== text) readout.textContent = text;
    readout.title = midiState.supported === false ? 'MIDI is not available in this window' : '';
  };
  const startMidi = () => Promise.resolve()
    .then(() => initMidi(audio, {
      onEngage: ensureEngaged,
      onNoteOn: (note, velocity, channel) => {
        play.noteOn(`midi:${channel}:${note}`, note, velocity);
        notePoke(note);
      },
      onNoteOff: (note, channel) => play.noteOff(`midi:${channel}:${note}`),
      onState: (n) => {
        midiState.supported = true;
        midiState.inputs = n;
        showMidi();
      },
    }))
    .catch(() => ({ supported: false, access: null }))
    .then((answer) => {
      if (!answer || !answer.supported) {
        midiState.supported = false;
        showMidi();
      }
      return answer;
    });

  return {
    keys,
    startMidi,
    playNote,
    console: playConsole(play, { offered: deps.offered || PLAYED, playNote, changed }),
    shiftOctave(delta) {
      const n = keys.shiftOctave(delta);
      status(octaveText(n), 'info', 1600);
      return n;
    },
  };
}
