// The contents of the PLAYED, PULSE, TUNE and MIX drawers. Each builder fills its drawer and
// answers {sync, live}: `sync` re-reads everything from the engine (when a drawer opens),
// `live` keeps what the engine owns true while the drawer stays open.
import { PLAY_MODES } from '../../audio/input/played.js';
import { button, row, note, value, slider, setRange } from './dom.js';
import { setText, setLit } from '../../util/element.js';
import { signed, tuneParts, tuneReadouts, balanceWord } from './readouts.js';
import { el } from '../../util/element.js';
import { clamp } from '../../util/numbers.js';

const pct = (v) => Math.round((Number.isFinite(v) ? v : 0) * 100);

const MODE_BUTTONS = Object.freeze([
  [PLAY_MODES.SOLO, 'SOLO'], [PLAY_MODES.FIELD, 'WITH FIELD'], [PLAY_MODES.CHORDS, 'CHORDS'],
]);

export function buildPlayedDrawer(root, { doc, audio, play, instruments, refresh }) {
  const lede = el(doc, 'div', { className: 'sd-lede' });
  lede.append(el(doc, 'span', { className: 'sd-title' }, 'PLAYED'), el(doc, 'span', { className: 'sd-sentence' }, 'The instrument under your hands. Selection never changes the Field.'));
  const label = value(doc);
  const modes = MODE_BUTTONS.map(([mode, text]) => {
    const b = button(doc, text, {
      onClick: () => {
        if (!play) return;
        const res = play.setMode(mode);
        if (res && res.ok) {
          sync();
          refresh();
        }
      },
    });
    b.dataset.mode = mode;
    return b;
  });
  const insts = instruments.map((inst) => {
    const b = button(doc, inst.label, {
      title: inst.note,
      onClick: () => {
        if (!play) return;
        const res = play.setInstrument(inst.id);
        if (res && res.ok) {
          sync();
          refresh();
        }
      },
    });
    b.dataset.instrument = inst.id;
    return b;
  });
  const bars = [4, 8].map((n) => {
    const b = button(doc, `${n} BARS`, {
      onClick: () => {
        if (play && play.loopBars(n).ok) sync();
      },
    });
    b.dataset.bars = String(n);
    return b;
  });
  const arm = button(doc, 'ARM', {
    cls: 'sd-arm',
    onClick: () => {
      if (!play) return;
      play.armLoop();
      refresh();
      live();
    },
  });
  const grid = el(doc, 'div', { className: 'sd-grid' });
  grid.append(...insts);
  root.append(
    lede,
    row(doc, 'PLAYED', label),
    row(doc, 'MODE', ...modes),
    row(doc, 'INSTRUMENT', grid),
    row(doc, 'LOOP PLAYED', ...bars, arm),
  );

  function live() {
    const inst = play ? play.current() : null;
    setText(label, inst ? inst.label : '—');
    const mode = play ? play.mode() : null;
    for (const b of modes) setLit(b, b.dataset.mode === mode);
    for (const b of insts) setLit(b, inst && b.dataset.instrument === inst.id);
    for (const b of bars) setLit(b, play && Number(b.dataset.bars) === play.selectedLoopBars);
    const recording = Boolean(audio && audio.looperRecording && audio.looperCaptureSource === 'played');
    if (arm.classList.contains('taping') !== recording) arm.classList.toggle('taping', recording);
  }
  const sync = live;
  return { sync, live };
}

export function buildPulseDrawer(root, { doc, audio, suite, refresh }) {
  const changed = () => {
    live();
    refresh();
  };
  const clocks = [['breath', 'FREE'], ['bpm', 'CLOCKED']].map(([mode, text]) => {
    const b = button(doc, text, { onClick: () => { suite.setClock(mode); changed(); } });
    b.dataset.clock = mode;
    return b;
  });
  const bpm = value(doc);
  const step = (d) => () => { suite.setBpm(suite.bpm + d); changed(); };
  const tap = button(doc, 'TAP', { title: 'tap the tempo', onClick: () => { suite.tap(); changed(); } });
  const clicks = [[false, 'OFF'], [true, 'ON']].map(([on, text]) => {
    const b = button(doc, text, { onClick: () => { suite.click = on; changed(); } });
    b.dataset.click = String(on);
    return b;
  });
  const levelText = value(doc);
  const level = slider(doc, {
    min: 0, max: 100, label: 'click level',
    onInput: (v) => {
      audio.setClickLevel(v / 100);
      setText(levelText, `${v}%`);
    },
  });
  root.append(
    row(doc, 'CLOCK', ...clocks),
    row(doc, 'BPM', button(doc, '−', { onClick: step(-2) }), bpm, button(doc, '+', { onClick: step(2) }), tap),
    row(doc, 'CLICK', ...clicks),
    row(doc, 'LEVEL', level, levelText),
    note(doc, 'the temporal clock — free-running or on the grid, its metronome loud or tucked under. divisions, swing and loop length arrive with the looper.'),
  );

  function live() {
    for (const b of clocks) setLit(b, b.dataset.clock === suite.clockMode);
    setText(bpm, String(suite.bpm));
    for (const b of clicks) setLit(b, b.dataset.click === String(Boolean(suite.click)));
    const v = pct(audio.clickLevel);
    setRange(level, v);
    setText(levelText, `${v}%`);
  }
  return { sync: live, live };
}

export function buildTuneDrawer(root, { doc, audio, nudgeCarrier, applyTune, setCarrier }) {
  let semitones = 0;
  let cents = 0;
  const carrier = value(doc);
  const transpose = value(doc);
  const fine = value(doc);
  const interval = value(doc);
  const ratio = value(doc);
  const dest = value(doc);
  const carrierHz = () => audio.voices[0].freq;

  function readouts() {
    setText(carrier, `${carrierHz().toFixed(2)} Hz`);
    setText(transpose, `${signed(semitones)} ST`);
    setText(fine, `${signed(cents)} ¢`);
    const r = tuneReadouts(semitones, cents, carrierHz());
    setText(interval, r.interval);
    setText(ratio, r.ratio);
    setText(dest, r.dest);
  }
  const apply = () => {
    applyTune(semitones + cents / 100);
    readouts();
  };
  const nudge = (d) => () => { nudgeCarrier(d); readouts(); };
  const moveSemis = (d) => () => { semitones = clamp(semitones + d, -24, 24); apply(); };
  const moveCents = (d) => () => { cents = clamp(cents + d, -50, 50); apply(); };
  root.append(
    row(doc, 'CARRIER', button(doc, '−', { onClick: nudge(-0.5) }), carrier, button(doc, '+', { onClick: nudge(0.5) })),
    row(doc, 'TRANSPOSE', button(doc, '−', { onClick: moveSemis(-1) }), transpose, button(doc, '+', { onClick: moveSemis(1) })),
    row(doc, 'FINE', button(doc, '−', { onClick: moveCents(-5) }), fine, button(doc, '+', { onClick: moveCents(5) })),
    row(doc, 'INTERVAL', interval),
    row(doc, 'RATIO', ratio),
    row(doc, 'DEST', dest),
    row(doc, 'QUICK',
      button(doc, 'UNISON', { title: 'return the transpose to 0 ST, 0 ¢', onClick: () => { semitones = 0; cents = 0; apply(); } }),
      button(doc, '432 Hz', { title: 'set the carrier to 432 Hz', onClick: () => { setCarrier(432); readouts(); } })),
    note(doc, 'the whole bank shifts together · destination is what sounds'),
  );

  return {
    sync() {
      ({ semitones, cents } = tuneParts(audio.masterTune));
      readouts();
    },
    live: readouts,
  };
}

export function buildMixDrawer(root, { doc, audio, refresh, openPlayed, openFieldPage }) {
  const balanceText = value(doc);
  const playedText = value(doc);
  const outputText = value(doc);
  const balance = slider(doc, {
    min: -100, max: 100, label: 'balance',
    onInput: (v) => { audio.setBalance(v / 100); setText(balanceText, balanceWord(v / 100)); refresh(); },
  });
  const played = slider(doc, {
    min: 0, max: 150, label: 'played level',
    onInput: (v) => { audio.setPlayLevel(v / 100); setText(playedText, `${v}%`); },
  });
  const output = slider(doc, {
    min: 0, max: 100, label: 'output level',
    onInput: (v) => { audio.setMasterLevel(v / 100); setText(outputText, `${v}%`); refresh(); },
  });
  root.append(
    row(doc, 'BALANCE', balance, balanceText),
    row(doc, 'PLAYED', played, playedText),
    row(doc, 'OUTPUT', output, outputText),
    row(doc, 'GO TO', button(doc, 'PLAYED ↗', { onClick: openPlayed }), button(doc, 'FIELD ↗', { onClick: openFieldPage })),
    note(doc, 'VOICE (the instrument you play) against FIELD (the recorded material) · how loud your played notes sit · then the output'),
  );

  function live() {
    const b = pct(audio.balance);
    setRange(balance, b);
    setText(balanceText, balanceWord(b / 100));
    const p = pct(audio.playLevel);
    setRange(played, p);
    setText(playedText, `${p}%`);
    const o = pct(audio.masterLevel);
    setRange(output, o);
    setText(outputText, `${o}%`);
  }
  return { sync: live, live };
}
