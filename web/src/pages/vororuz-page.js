// The wander: VORORUZ's seeded fields played on their own. A ridge grows from the seed, a dragged
// horizon sets the intention, a sideways flick lets the field go. Its own engine instance; it
// reaches the instrument only through the catalogue and the `session` key.
import { AudioEngine } from '../audio/audio.js';
import { BreathClock } from '../composition/breath.js';
import { SuiteEngine } from '../composition/suite-engine.js';
import { BANKS, BANK_ORDER, derive, mintSeed, resolve } from '../composition/vororuz.js';
import { keptField, layField, tuneField, loadFailureLine } from '../composition/vororuz-field.js';
import { saveSession } from '../catalogue/library.js';
import { materialAllowedForProfile, runtimeProfile, PROFILE_IDS } from '../foundation/profile.js';
import { PIG, wash } from '../lenses/common.js';
import {
  growTerrain, intentionAt, horizonY, isFlick, bankPigment, readingRows,
  ZONE, ENGAGE_FADE, STANDBY_FADE,
} from './wander.js';

const doc = document;
const win = window;
const canvas = doc.getElementById('wander');
const ctx = canvas.getContext('2d');
const statusEl = doc.getElementById('wander-status');
const engageButton = doc.getElementById('wander-engage');
const strip = doc.querySelector('.strip');
const profile = runtimeProfile();
const materialAllowed = (id) => materialAllowedForProfile(id, { profile });
// The public demo lists no kept fields (its catalogue has no library): it says where the field is.
const KEPT_WHERE = profile.id === PROFILE_IDS.WEB_DEMO
  ? 'kept on this device — the demo lists no kept fields; OPEN AS ROOM plays it'
  : 'filed in the library, reproducible by its seed';

const audio = new AudioEngine();
const breath = new BreathClock();
const suite = new SuiteEngine(audio);

const state = {
  bank: null, seed: null, d: null, intent: 50, terrain: null, oldTerrain: null, morph: 1, pullX: 0, drag: null,
};
let statusTimer = null;
let dpr = 1;
let W = 0;
let H = 0;
// The top of the strip's texts: on a phone the strip takes the window's lower fifth, and nothing
// the field draws may lie under it.
let floor = 0;

win.VORORUZ = {
  audio, suite, breath,
  get field() { return state.d; },
  get intention() { return state.intent; },
};

function setStatus(text, hold = 2600) {
  statusEl.textContent = text;
  clearTimeout(statusTimer);
  if (text) statusTimer = setTimeout(() => { statusEl.textContent = ''; }, hold);
}

function showEngage() {
  // The label follows the fade's start a moment later, as the engine's flag settles.
  setTimeout(() => {
    engageButton.textContent = audio.engaged ? 'STANDBY' : 'ENGAGE';
    engageButton.classList.toggle('on', audio.engaged);
  }, 30);
}

function newField() {
  state.seed = mintSeed();
  state.d = derive(state.bank, state.seed);
  state.oldTerrain = state.terrain;
  state.morph = 0;
  state.terrain = growTerrain(state.seed);
  const d = state.d;
  // A load that fails reaches the status line while its field is still the one in hand.
  const onLoadError = (what) => { if (state.d === d) setStatus(loadFailureLine(what, d)); };
  layField({ audio, suite, d, intent: state.intent, materialAllowed, onLoadError });
  setStatus('', 0);
}

function chooseBank(id) {
  if (!Object.hasOwn(BANKS, id)) return;
  state.bank = id;
  state.intent = BANKS[id].intention;
  newField();
  for (const b of doc.querySelectorAll('[data-bank]')) b.classList.toggle('active', b.dataset.bank === id);
}

function vary() {
  if (!state.d) {
    chooseBank('derive');
    return;
  }
  newField();
}

function setIntent(v) {
  state.intent = Math.min(100, Math.max(0, v));
  if (state.d) tuneField({ audio, suite, d: state.d, intent: state.intent, materialAllowed });
}

function toggleEngage() {
  if (!state.d) chooseBank('derive');
  if (audio.engaged) audio.standby(STANDBY_FADE);
  else audio.engage(ENGAGE_FADE);
  showEngage();
}

function keep() {
  if (!state.d) return null;
  const entry = keptField(state.d, state.intent);
  try {
    saveSession(entry);
  } catch (e) {
    setStatus(`NOT KEPT · ${String(e && e.message ? e.message : e).slice(0, 120)}`);
    return null;
  }
  setStatus(`KEPT · ${entry.code} — ${KEPT_WHERE}`, 3600);
  return entry;
}

function openAsRoom() {
  const entry = keep();
  if (!entry) return;
  const url = new URL('index.html', win.location.href);
  url.searchParams.set('session', entry.id);
  for (const k of ['profile', 'observe']) {
    const v = new URLSearchParams(win.location.search).get(k);
    if (v !== null) url.searchParams.set(k, v);
  }
  win.location.href = url.pathname + url.search;
}

// Gestures on the field.
canvas.addEventListener('pointerdown', (e) => {
  if (!state.d) {
    if (!state.bank) chooseBank('derive');
    return;
  }
  canvas.setPointerCapture?.(e.pointerId);
  state.drag = { x: e.clientX, y: e.clientY, intent: state.intent, at: performance.now() };
  if (!audio.engaged) {
    audio.engage(ENGAGE_FADE);
    showEngage();
  }
});
canvas.addEventListener('pointermove', (e) => {
  if (!state.drag) return;
  setIntent(intentionAt(e.clientY, H));
  state.pullX += (0.22 * (e.clientX - state.drag.x) - state.pullX) * 0.2;
});
const endDrag = (e) => {
  const drag = state.drag;
  if (!drag) return;
  state.drag = null;
  if (isFlick(e.clientX - drag.x, e.clientY - drag.y, performance.now() - drag.at)) vary();
};
canvas.addEventListener('pointerup', endDrag);
canvas.addEventListener('pointercancel', () => { state.drag = null; });

const bankStrip = doc.getElementById('wander-banks');
for (const id of BANK_ORDER) {
  const b = doc.createElement('button');
  b.type = 'button';
  b.dataset.bank = id;
  b.textContent = BANKS[id].label;
  b.title = BANKS[id].note;
  b.addEventListener('click', () => chooseBank(id));
  bankStrip.append(b);
}
engageButton.addEventListener('click', toggleEngage);
doc.getElementById('wander-vary').addEventListener('click', vary);
doc.getElementById('wander-keep').addEventListener('click', keep);
doc.getElementById('wander-open').addEventListener('click', openAsRoom);

win.addEventListener('keydown', (e) => {
  const t = e.target;
  if (t && (t.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(t.tagName))) return;
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.code === 'Space') {
    e.preventDefault();
    if (!e.repeat) toggleEngage();
  } else if (/^[1-5]$/.test(e.key)) chooseBank(BANK_ORDER[Number(e.key) - 1]);
  else if (state.d && e.key === 'ArrowUp') { e.preventDefault(); setIntent(state.intent + 2); }
  else if (state.d && e.key === 'ArrowDown') { e.preventDefault(); setIntent(state.intent - 2); }
  else if (e.key === 'v' || e.key === 'V') vary();
  else if (e.key === 'k' || e.key === 'K') keep();
});

const measureFloor = () => { floor = Math.min(H, strip ? strip.getBoundingClientRect().top : H); };

function resize() {
  dpr = Math.min(2, win.devicePixelRatio || 1);
  W = win.innerWidth;
  H = win.innerHeight;
  canvas.width = Math.round(W * dpr);
  canvas.height = Math.round(H * dpr);
}
win.addEventListener('resize', resize);
resize();

// A ridge as a silhouette: the line, and the land beneath it faintly filled.
function ridge(points, { base, amp, shift }, zoneTop, span, colour, clip) {
  const n = points.length;
  const path = () => {
    ctx.beginPath();
    for (let i = 0; i < n; i++) {
      const x = (i / (n - 1)) * W + shift;
      const y = zoneTop + span - base - points[i] * amp;
      if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
    }
  };
  ctx.save();
  if (clip) {
    ctx.beginPath();
    ctx.rect(0, clip[0], W, clip[1] - clip[0]);
    ctx.clip();
  }
  path();
  ctx.lineTo(W + Math.abs(shift), H);
  ctx.lineTo(-Math.abs(shift), H);
  ctx.closePath();
  ctx.globalAlpha = 0.22;
  ctx.fillStyle = colour;
  ctx.fill();
  ctx.globalAlpha = 1;
  path();
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.2;
  ctx.stroke();
  ctx.restore();
}

// A centred line that is wider than the window breaks at its joint (a phone's width); answers
// the baseline of its last line.
function fillCentred(ctx, parts, joint, x, y, width) {
  const whole = parts.join(joint);
  const lines = ctx.measureText(whole).width <= width ? [whole] : parts;
  lines.forEach((line, i) => ctx.fillText(line, x, y + i * 14));
  return y + (lines.length - 1) * 14;
}

// The horizon's readings sit on a plate of the ground, so the ridge never runs through them.
function onPlate(text, x, y, align = 'left') {
  const width = ctx.measureText(text).width;
  const left = align === 'right' ? x - width : x;
  ctx.fillStyle = wash(PIG.void, 0.86);
  ctx.fillRect(left - 5, y - 11, width + 10, 15);
  ctx.fillStyle = wash(PIG.ivoryDim, 0.8);
  ctx.textAlign = align;
  ctx.fillText(text, x, y);
  ctx.textAlign = 'left';
}

function draw(dt) {
  // Read every frame: a status line that wraps, or goes, moves the strip's top (layout is clean
  // between frames, so the read costs next to nothing).
  measureFloor();
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.fillStyle = PIG.void;
  ctx.fillRect(0, 0, W, H);
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, 0, W, floor);
  ctx.clip();
  try {
    drawField(dt);
  } finally {
    ctx.restore();
  }
}

function drawField(dt) {
  ctx.font = '10px "IBM Plex Mono", monospace';
  ctx.textAlign = 'center';
  const b = breath.value;
  if (!state.d) {
    ctx.fillStyle = wash(PIG.ivoryDim, 0.5 + 0.2 * b);
    const below = fillCentred(ctx, ['choose a state below', 'then touch the field to begin'], ' — ', W / 2, H / 2, W - 32);
    ctx.fillStyle = wash(PIG.ash, 0.45);
    fillCentred(ctx, ['drag up and down to move the horizon', 'flick sideways to let the field go'], ' · ', W / 2, below + 20, W - 32);
    return;
  }
  state.morph = Math.min(1, state.morph + dt / 1.8);
  const m = state.morph;
  const zoneTop = ZONE.top * H;
  const span = (ZONE.bottom - ZONE.top) * H;
  const hy = horizonY(state.intent, H);
  const swell = 4 * b;
  const glow = Math.min(1, 2.6 * audio.amp);
  const pig = PIG[bankPigment(state.bank)];
  const t = state.terrain;
  if (state.oldTerrain && m < 1) {
    ridge(state.oldTerrain.heights, { base: 0, amp: 0.72 * span, shift: 0.3 * state.pullX - (1 - m) * 60 * state.oldTerrain.drift },
      zoneTop, span, wash(PIG.ash, 0.18 * (1 - m)));
  }
  ridge(t.far, { base: 0.18 * span, amp: 0.5 * span + 0.5 * swell, shift: 0.5 * state.pullX + 14 * t.drift }, zoneTop, span, wash(pig, (0.1 + 0.08 * glow) * m));
  const near = { base: 0, amp: 0.72 * span + swell, shift: state.pullX };
  ridge(t.heights, near, zoneTop, span, wash(PIG.ivory, 0.14 * m), [hy, H]);
  ridge(t.heights, near, zoneTop, span, wash(pig, (0.3 + 0.55 * glow) * m), [0, hy]);

  // One station per chord on the near ridge.
  const chords = suite.suite ? suite.suite.chords : [];
  chords.forEach((c, i) => {
    const u = (i + 0.5) / chords.length;
    const k = Math.min(t.heights.length - 1, Math.round(u * (t.heights.length - 1)));
    const x = u * W + state.pullX;
    const y = zoneTop + span - t.heights[k] * near.amp;
    const above = y < hy;
    const colour = i === suite.chordIndex ? wash(pig, (0.5 + 0.5 * glow) * m) : wash(above ? PIG.ivory : PIG.ash, (above ? 0.38 : 0.22) * m);
    ctx.fillStyle = colour;
    ctx.fillRect(x - 1, y - 1, 2, 2);
    ctx.fillText(c.label, x, y - 10);
  });

  ctx.strokeStyle = wash(PIG.ivory, 0.26);
  ctx.beginPath();
  ctx.moveTo(0, hy);
  ctx.lineTo(W, hy);
  ctx.stroke();
  const r = resolve(state.d, state.intent);
  const qty = `CUTOFF ${r.cutoff} Hz · SPREAD ${r.spread.toFixed(2)} · CLOCK ${r.clock.toFixed(1)} s${r.droneLevel > 0 ? ` · PEDAL ${r.droneLevel.toFixed(2)}` : ''}`;
  const rows = readingRows(hy, floor, W > 720);
  ctx.textAlign = 'left';
  onPlate(`INTENTION ${String(Math.round(state.intent)).padStart(3, '0')}`, 16, rows.intention);
  if (W > 720) onPlate(qty, W - 16, rows.quantities, 'right');
  else onPlate(qty, 16, rows.quantities);

  ctx.textAlign = 'left';
  const py = Math.max(60, zoneTop - 64);
  ctx.fillStyle = wash(pig, 0.9);
  ctx.fillText(`${BANKS[state.bank].label}  #${state.d.seedHex}`, 16, py);
  ctx.fillStyle = wash(PIG.ivoryDim, 0.8);
  ctx.fillText(`${state.d.suiteName} · ${state.d.progression}`, 16, py + 16);
  ctx.fillStyle = wash(PIG.ash, 0.9);
  ctx.fillText(`${r.carrier.toFixed(2)} Hz · ${r.chamber.toUpperCase()} CHAMBER · ${r.layer.id}`, 16, py + 32);
  if (!audio.engaged) {
    ctx.textAlign = 'center';
    ctx.fillStyle = wash(PIG.ivoryDim, 0.6);
    ctx.fillText('touch the field to begin', W / 2, rows.hint);
  }
}

// Time steps come from the frame timestamps alone, so the same frames draw the same picture.
let last = null;
function loop(now) {
  const dt = last === null ? 0 : Math.min(0.05, Math.max(0, (now - last) / 1000));
  last = now;
  try {
    breath.update(dt);
    audio.update();
    audio.setBreath(breath.value);
    suite.update(dt, breath);
    if (!state.drag) state.pullX *= 0.92;
    draw(dt);
  } catch (e) {
    console.error('ULMA: the wander frame failed:', e);
  }
  win.requestAnimationFrame(loop);
}
win.requestAnimationFrame(loop);
doc.body.dataset.ready = 'true';
