// The CAPTURE drawer's contents: the take, FREEZE and its laws, the file shelf and the state
// engine's links. It draws what the engine holds and hands every act to the page's capture
// actions; opening and closing the drawer belong to the console.
import { btn } from './dom.js';
import { el, setText, setLit } from '../../util/element.js';

const FREEZE_SENTENCE = 'Capture the live instrument as a repeating layer. Play over it, freeze again, stack them. Layers are performance material — they are not recorded to a file.';
const LOCK_HOLDS_TIME = 'AVAILABLE IN FREE - LOCK HOLDS TIME';
const TAPE_LAW = 'changes pitch and loop duration together - like tape';
const RINGS = Object.freeze({ width: 272, height: 96 });

/** The freeze button's words for the looper's state. */
export function freezeLabel(a) {
  if (a.freezeArmed) return '◷ ARMED';
  if (a.looperRecording) return a.freezePendingStop ? '● CLOSING' : '● CAPTURING';
  return a.looperCount > 0 ? '◉ FREEZE +' : '◉ FREEZE';
}

export const layerCountText = (n) => (n > 0 ? `${n} LAYER${n > 1 ? 'S' : ''} HELD` : '');

export function modeText(a) {
  if (a.freezeMode !== 'lock') return 'FREEZE · FREE';
  const bars = a.freezeCycleBars;
  return Number.isFinite(bars) && bars > 0 ? `FREEZE · LOCK ${bars}B` : 'FREEZE · LOCK';
}

/** The tape pitch readout: "+3 ST / 1.19x", or the lock's refusal. */
export function tapePitchText(a) {
  if (a.freezeMode === 'lock') return LOCK_HOLDS_TIME;
  const n = a.freezeTapeSemitones;
  return `${n > 0 ? `+${n}` : n} ST / ${a.freezeTapeRate.toFixed(2)}x`;
}

function row(doc, key, ...children) {
  const r = el(doc, 'div', { className: 'cd-row' });
  r.appendChild(el(doc, 'span', { className: 'cd-key' }, key));
  const body = el(doc, 'div', { className: 'cd-body' });
  for (const c of children) if (c) body.appendChild(c);
  r.appendChild(body);
  return r;
}

function range(doc, id, min, max, value, label) {
  return el(doc, 'input', { type: 'range', id, className: 'cd-range', min: String(min), max: String(max), step: '1', value: String(value), 'aria-label': label });
}

/**
 * Fills `root`. ctx: {doc, audio, actions, pulseDefined(), catalogueHref()}; `actions` are the
 * page's capture, freeze, bank and plate entry points. Answers {sync, live, drawRings, elements}.
 */
export function buildCaptureDrawer(root, ctx) {
  const { doc, audio, actions } = ctx;
  const b = (id, text, opts) => btn(doc, id, text, { cls: 'plate-btn cd-btn', ...opts });

  const tape = b('tape', 'TAPE', { capability: 'recordingExport', title: 'Record what leaves the instrument, as a lossless WAV' });
  const mark = b('mark', '◆ MARK', { capability: 'permanentMoments', title: 'Seal this field as a Moment in My Library' });
  const stems = b('save-stems', 'STEMS', { capability: 'stemsExport', title: 'Render each stem, the mix and a signed plate into one archive' });

  const state = el(doc, 'span', { id: 'freeze-state-v', className: 'cd-value' }, 'NO LAYERS');
  const count = el(doc, 'span', { id: 'loop-count', className: 'cd-value cd-count' });
  const free = b('freeze-free', 'FREE DRIFT');
  const lock = b('freeze-lock', 'LOCKED CYCLE');
  const modeV = el(doc, 'span', { id: 'freeze-mode-v', className: 'cd-value' });
  const over = b('freeze-over', 'OVER');
  const only = b('freeze-only', 'FROZEN ONLY');
  const include = b('freeze-room-include', 'INCLUDE');
  const exclude = b('freeze-room-exclude', 'EXCLUDE');
  const level = range(doc, 'freeze-level', 0, 150, 100, 'freeze level');
  const levelV = el(doc, 'span', { id: 'freeze-level-v', className: 'cd-value' }, '100%');
  const pitch = range(doc, 'freeze-tape-pitch', -12, 12, 0, 'tape pitch and speed');
  const pitchV = el(doc, 'span', { id: 'freeze-tape-pitch-v', className: 'cd-value' });
  const law = el(doc, 'p', { id: 'freeze-tape-law', className: 'cd-note' });
  const loop = b('loop', '◉ FREEZE');
  const undo = b('loop-undo', 'UNDO LAST');
  const clear = b('loop-clear', 'CLEAR ALL', { title: 'hold to clear every layer (Shift+X)' });
  const rings = el(doc, 'canvas', { id: 'freeze-rings', className: 'cd-rings', width: String(RINGS.width), height: String(RINGS.height) });

  const plateFile = b('plate-file', 'EXPORT PLATE', { capability: 'localDocuments', title: 'File a signed observation plate of this field' });
  const plateLoad = b('plate-load', 'LOAD', { capability: 'localDocuments', title: 'Reproduce a field from a plate token' });
  const saveMix = b('save-mix', 'SAVE', { capability: 'mixExport', title: 'Render one loop of the mix as WAV' });
  const bank = b('bank', 'MY LIBRARY', { capability: 'permanentMoments', title: 'The sealed Moments kept on this device' });
  const catalogue = el(doc, 'a', { id: 'capture-catalogue', className: 'plate-btn cd-btn cd-link', href: ctx.catalogueHref ? ctx.catalogueHref() : 'library.html' }, 'CATALOGUE');
  const saveField = b('save-session', 'SAVE FIELD', { capability: 'libraryAuthoring', title: 'Save this field to My Library and, on desktop, as a .ulma document' });
  const release = b('exit-session', 'RELEASE FIELD', { title: 'Release the catalogue field and return to the free instrument' });
  release.hidden = true;
  const adaptive = b('adaptive', 'ADAPTIVE · OFF', { title: 'the state engine reads the camera and the field — adaptive steers the room, research only observes' });
  const mood = el(doc, 'a', { id: 'capture-mood', className: 'plate-btn cd-btn cd-link', href: 'mood.html', 'data-feature': 'mood' }, 'MOOD');
  mood.hidden = true;

  root.append(
    row(doc, 'TAKE', tape, mark, stems),
    row(doc, 'FREEZE', el(doc, 'p', { className: 'cd-note' }, FREEZE_SENTENCE)),
    row(doc, 'STATE', state, count),
    row(doc, 'CYCLE', free, lock, modeV),
    row(doc, 'LISTEN', over, only),
    row(doc, 'ROOM IN FREEZE', include, exclude),
    row(doc, 'LEVEL', level, levelV),
    row(doc, 'TAPE PITCH / SPEED', pitch, pitchV),
    law,
    row(doc, 'ACTIONS', loop, undo, clear),
    row(doc, 'CYCLES', rings),
    row(doc, 'FILE', plateFile, plateLoad, saveMix, bank, catalogue, saveField, release),
    row(doc, 'STATE ENGINE', adaptive, mood),
  );

  tape.addEventListener('click', () => actions.tape(tape));
  mark.addEventListener('click', () => actions.mark(mark));
  stems.addEventListener('click', () => actions.saveStems(stems));
  saveMix.addEventListener('click', () => actions.saveMix(saveMix));
  plateFile.addEventListener('click', () => actions.filePlate(plateFile));
  plateLoad.addEventListener('click', () => actions.loadPlate());
  bank.addEventListener('click', () => actions.openBank());
  saveField.addEventListener('click', () => actions.closeDrawer());
  loop.addEventListener('click', () => actions.freezeArm());
  undo.addEventListener('click', () => actions.freezeUndo());
  free.addEventListener('click', () => actions.setFreezeMode('free'));
  lock.addEventListener('click', () => actions.setFreezeMode('lock'));
  over.addEventListener('click', () => actions.setFreezeMonitor('over'));
  only.addEventListener('click', () => actions.setFreezeMonitor('frozen'));
  include.addEventListener('click', () => actions.setFreezeRoom('include'));
  exclude.addEventListener('click', () => actions.setFreezeRoom('exclude'));
  level.addEventListener('input', () => {
    const v = Number(level.value);
    actions.setFreezeLevel(v / 100);
    setText(levelV, `${v}%`);
  });
  pitch.addEventListener('input', () => actions.setFreezeTapePitch(Number(pitch.value)));
  // CLEAR ALL is held, never tapped.
  clear.addEventListener('pointerdown', () => actions.clearHoldStart());
  for (const type of ['pointerup', 'pointerleave', 'pointercancel']) clear.addEventListener(type, () => actions.clearHoldCancel());

  /** Every FREEZE control from the engine. */
  function live() {
    const n = audio.looperCount;
    const capturing = audio.looperRecording;
    setText(loop, freezeLabel(audio));
    const tapingClass = capturing && !audio.freezeArmed;
    if (loop.classList.contains('taping') !== tapingClass) loop.classList.toggle('taping', tapingClass);
    undo.disabled = n === 0;
    clear.disabled = n === 0 && !capturing;
    setText(count, layerCountText(n));
    // The console writes the same state words once it is mounted; until then the drawer does.
    setText(state, capturing ? 'CAPTURING' : n === 0 ? 'NO LAYERS' : `${n} FROZEN`);
    if (state.classList.contains('live') !== capturing) state.classList.toggle('live', capturing);
    const locked = audio.freezeMode === 'lock';
    setLit(free, !locked);
    setLit(lock, locked);
    const unavailable = !ctx.pulseDefined() && !locked;
    if (lock.classList.contains('unavailable') !== unavailable) lock.classList.toggle('unavailable', unavailable);
    setText(modeV, modeText(audio));
    setLit(over, audio.freezeMonitor !== 'frozen');
    setLit(only, audio.freezeMonitor === 'frozen');
    setLit(include, audio.freezeRoom !== 'exclude');
    setLit(exclude, audio.freezeRoom === 'exclude');
    if (level.dataset.held !== '1') {
      const v = String(Math.round((Number.isFinite(audio.freezeLevel) ? audio.freezeLevel : 1) * 100));
      if (level.value !== v) level.value = v;
      setText(levelV, `${v}%`);
    }
    pitch.disabled = locked;
    const st = String(audio.freezeTapeSemitones || 0);
    if (pitch.value !== st && doc.activeElement !== pitch) pitch.value = st;
    setText(pitchV, tapePitchText(audio));
    setText(law, locked ? LOCK_HOLDS_TIME : TAPE_LAW);
  }
  for (const input of [level, pitch]) {
    input.addEventListener('pointerdown', () => { input.dataset.held = '1'; });
    for (const type of ['pointerup', 'pointercancel', 'blur']) input.addEventListener(type, () => { input.dataset.held = ''; });
  }

  live();
  return {
    sync: live,
    live,
    drawRings: () => drawFreezeRings(rings, audio),
    elements: { tape, mark, stems, saveMix, plateFile, plateLoad, bank, loop, undo, clear, lock, free, rings, saveField, release },
  };
}

const PIG = Object.freeze({ ash: '108,103,95', amber: '196,160,106', ivory: '230,225,211' });

/** The frozen layers as rings, oldest outermost; each arc runs to its layer's phase. */
function drawFreezeRings(canvas, audio) {
  const g = canvas.getContext('2d');
  if (!g) return;
  const { width: w, height: h } = canvas;
  g.clearRect(0, 0, w, h);
  const outer = Math.min(w, h) / 2 - 6;
  const layers = audio.looperLayers();
  const cx = w / 2;
  const cy = h / 2;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  if (layers.length === 0) {
    g.font = '9px "IBM Plex Mono", ui-monospace, monospace';
    g.fillStyle = `rgba(${PIG.ash},0.5)`;
    g.fillText(audio.looperRecording ? 'CAPTURING…' : 'NO LAYERS HELD', cx, cy);
    return;
  }
  const n = layers.length;
  const spacing = n > 1 ? (outer - 8) / (n - 1) : 0;
  g.lineWidth = 1;
  layers.forEach((layer, i) => {
    const r = outer - i * spacing;
    g.strokeStyle = `rgba(${PIG.ash},0.45)`;
    g.beginPath();
    g.arc(cx, cy, r, 0, Math.PI * 2);
    g.stroke();
    const end = -Math.PI / 2 + (Number.isFinite(layer.phase) ? layer.phase : 0) * Math.PI * 2;
    g.strokeStyle = `rgba(${PIG.amber},0.85)`;
    g.beginPath();
    g.arc(cx, cy, r, -Math.PI / 2, end);
    g.stroke();
    g.fillStyle = `rgba(${PIG.amber},0.85)`;
    g.beginPath();
    g.arc(cx + r * Math.cos(end), cy + r * Math.sin(end), 2.2, 0, Math.PI * 2);
    g.fill();
  });
  g.font = '9px "IBM Plex Mono", ui-monospace, monospace';
  g.fillStyle = `rgba(${PIG.ivory},0.7)`;
  g.fillText(String(n), cx, cy);
}
