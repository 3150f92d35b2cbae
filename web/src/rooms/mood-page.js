// The MOOD page: an authored room heard through the listener's own material. Behind the `mood`
// flag; with it off every control is disabled and the page says so.
import { MoodAudio } from './mood-audio.js';
import { COPPER_COAST, parseRoom, serializeRoom, roomFingerprint } from './room.js';
import { featureEnabled } from '../foundation/features.js';
import {
  isDesktop, openFileDialog, saveFileDialog, readBinaryDocument, readTextDocument, saveTextDocument,
  downloadText, normaliseNativeError,
} from '../foundation/platform/platform.js';
import { createSpecimenLens } from '../lenses/specimen.js';

const doc = document;
const win = window;
const $ = (id) => doc.getElementById(id);
const AUDIO_FILTERS = Object.freeze([{ name: 'Audio', extensions: ['wav', 'mp3', 'ogg', 'flac', 'm4a', 'aac'] }]);
const ROOM_FILTERS = Object.freeze([{ name: 'ULMA room', extensions: ['room'] }]);
const VOICE_HZ = Object.freeze([92, 148, 232, 352]);
const MAX_MESSAGE = 160;
const MAX_ROOM_BYTES = 1024 * 1024;

export const mood = new MoodAudio(COPPER_COAST);
const statusEl = $('mood-status');
let holdTimer = null;

function rest() {
  return mood.engaged ? 'IN THE ROOM' : 'SILENCE · ENGAGE TO ENTER';
}

function status(text, kind = 'neutral', hold = 0) {
  statusEl.textContent = String(text).slice(0, MAX_MESSAGE);
  statusEl.dataset.kind = kind;
  clearTimeout(holdTimer);
  if (hold > 0) {
    holdTimer = setTimeout(() => {
      statusEl.textContent = rest();
      statusEl.dataset.kind = 'neutral';
    }, hold);
  }
}

const messageOf = (e) => {
  const n = normaliseNativeError(e, 'the room could not do that');
  return String((n && n.message) || e || 'failed');
};

/** Shows the working text; a failure shows its message as an error and is passed on. */
async function attempt(working, fn) {
  status(working, 'working');
  try {
    return await fn();
  } catch (e) {
    status(messageOf(e).toUpperCase(), 'error', 7000);
    throw e;
  }
}
const quietly = (p) => p.catch(() => {});

function renderRoom() {
  const room = mood.room;
  $('room-name').textContent = room.name;
  $('room-image').textContent = room.image;
  $('room-intention').textContent = room.intention;
  $('room-fingerprint').textContent = roomFingerprint(room).toUpperCase();
  renderBed();
  const box = $('mood-handles');
  box.replaceChildren();
  for (const h of room.handles) {
    const row = doc.createElement('label');
    row.className = 'mood-row';
    const name = doc.createElement('span');
    name.textContent = h.label;
    const input = doc.createElement('input');
    Object.assign(input, { type: 'range', min: String(h.min), max: String(h.max), step: '0.001' });
    input.value = String(mood.handles[h.id]);
    input.dataset.handle = h.id;
    const out = doc.createElement('output');
    out.textContent = String(Math.round(mood.handles[h.id] * 100));
    input.addEventListener('input', () => {
      out.textContent = String(Math.round(mood.setHandle(h.id, Number(input.value)) * 100));
    });
    row.append(name, input, out);
    box.append(row);
  }
}

// The bed as it is, not as it was asked for: a bed that could not be opened says so.
function renderBed() {
  const label = $('mood-bed-label');
  const failed = mood.bedFailed;
  label.textContent = failed ? `${mood.room.bed.label} · ${String(mood.bedError).toUpperCase()}`.slice(0, MAX_MESSAGE) : mood.room.bed.label;
  label.dataset.kind = failed ? 'error' : '';
  $('mood-bed').textContent = failed ? 'BED · FAILED' : mood.bedEnabled ? 'BED · PRESENT' : 'BED · SILENT';
}

// The readout and the engage button follow what sounds, after every change of material or room.
function renderMaterial() {
  const m = mood.material;
  $('mood-material').textContent = !m ? 'NO INPUT · BED OR SILENCE'
    : m.kind === 'live' ? 'LIVE INPUT' : `${mood.materialName} · ${m.duration.toFixed(1)} S`;
  $('mood-engage').textContent = mood.engaged ? 'LEAVE SOUND' : 'ENTER MOOD';
}

function disableAll() {
  for (const el of doc.querySelectorAll('button, input, select')) el.disabled = true;
  const bench = $('mood-bench');
  if (bench) bench.setAttribute('aria-disabled', 'true');
  status('MOOD IS NOT PRINTED IN THIS BUILD', 'error');
}

const lastSegment = (path) => String(path).split(/[\\/]/).pop() || 'material';

async function openSound() {
  await quietly(attempt('READING FROM DISK', async () => {
    const picks = await openFileDialog(AUDIO_FILTERS, false);
    const pick = Array.isArray(picks) ? picks[0] : null;
    if (!pick) {
      status('NO SOUND CHOSEN', 'neutral', 1800);
      return;
    }
    const name = typeof pick === 'string' ? lastSegment(pick) : String(pick.name || 'material');
    const bytes = await readBinaryDocument(pick);
    let info;
    try {
      info = await mood.loadMaterial(bytes, name);
    } finally {
      renderMaterial();
      renderBed();
    }
    status(`POURED IN · ${info.name}`.toUpperCase(), 'ready', 2800);
  }));
}

async function openRoom() {
  await quietly(attempt('READING THE ROOM', async () => {
    const picks = await openFileDialog(ROOM_FILTERS, false);
    const pick = Array.isArray(picks) ? picks[0] : null;
    if (!pick) {
      status('NO ROOM CHOSEN', 'neutral', 1800);
      return;
    }
    // Bounded both ways: the host refuses a larger file before reading it, a browser file is
    // refused by its size, and each says so in the host's words ("file is … MB; a room may be …").
    const text = await readTextDocument(pick, globalThis, { limit: MAX_ROOM_BYTES });
    if (typeof text === 'string' && text.length > MAX_ROOM_BYTES) throw new Error('This file is too large to be a ULMA room.');
    const room = parseRoom(typeof text === 'string' ? text : text && text.contents);
    try {
      await mood.replaceRoom(room);
    } finally {
      renderRoom();
      renderMaterial();
    }
    status(`ENTERED · ${mood.room.name}`, 'ready', 2600);
  }));
}

async function fileRoom() {
  await quietly(attempt('FILING THE ROOM', async () => {
    const name = `${mood.room.id}.room`;
    const text = serializeRoom(mood.room);
    if (isDesktop()) {
      const path = await saveFileDialog(name, ROOM_FILTERS);
      if (!path) {
        status('ROOM NOT FILED', 'neutral', 1800);
        return;
      }
      await saveTextDocument({ path, overwrite: true }, text);
    } else {
      downloadText(text, name, 'application/x-ulma-room');
    }
    status(`FILED · ${name}`, 'ready', 2600);
  }));
}

function wire() {
  $('mood-engage').addEventListener('click', () => {
    if (mood.engaged) {
      mood.disengage();
      $('mood-engage').textContent = 'ENTER MOOD';
      status('SILENCE · ROOM HELD');
      return;
    }
    quietly(attempt('OPENING THE ROOM', async () => {
      await mood.engage();
      renderMaterial();
      renderBed();
      status('IN THE ROOM');
    }));
  });
  $('mood-master').addEventListener('input', (e) => {
    $('mood-master-ro').textContent = String(Math.round(mood.setMaster(Number(e.target.value)) * 100));
  });
  $('mood-bench').addEventListener('click', (e) => {
    if (!mood.graph) return;
    e.preventDefault();
    const href = $('mood-bench').href;
    mood.disengage(0.35);
    status('SETTLING · RETURNING TO THE BENCH', 'working');
    setTimeout(() => { win.location.href = href; }, 1300);
  });
  for (const [id, route, text] of [['mood-place', 'place', 'PLACE IT · INPUT THROUGH SPACE'], ['mood-ring', 'ring', 'RING IT · INPUT THROUGH BODY AND SPACE']]) {
    $(id).addEventListener('click', () => {
      mood.setRoute(route);
      $('mood-place').classList.toggle('active', route === 'place');
      $('mood-ring').classList.toggle('active', route === 'ring');
      status(text, 'ready', 2600);
    });
  }
  $('mood-bed').addEventListener('click', () => quietly(attempt('MOVING THE BED', async () => {
    try {
      await mood.setBed(!mood.bedEnabled);
    } finally {
      renderBed();
    }
    status(mood.bedEnabled ? 'BED PRESENT' : 'BED SILENT', 'ready', 1800);
  })));
  $('mood-open-sound').addEventListener('click', openSound);
  $('mood-live').addEventListener('click', () => quietly(attempt('ASKING FOR MICROPHONE', async () => {
    try {
      await mood.useLiveInput();
    } finally {
      renderMaterial();
      renderBed();
    }
    status('LIVE INPUT IN THE ROOM', 'ready', 2600);
  })));
  $('mood-release').addEventListener('click', () => {
    mood.stopMaterial();
    renderMaterial();
    status('INPUT RELEASED', 'neutral', 1800);
  });
  $('mood-open-room').addEventListener('click', openRoom);
  $('mood-file-room').addEventListener('click', fileRoom);
  win.addEventListener('keydown', (e) => {
    if (e.key === '8' && !e.ctrlKey && !e.metaKey && !e.altKey) specimen.alternate();
  });
  win.addEventListener('pagehide', () => { mood.close(); });
}

// The room seen through the SPECIMEN lens, driven by the room's own sound. The page has no
// stance switch, so the lens's note takes the figure's width; a screen without a keyboard is
// told to tap the figure, which alternates the form too.
// One live query: the hint is asked for on every drawn frame.
const coarse = win.matchMedia ? win.matchMedia('(hover: none) and (pointer: coarse)') : null;
const touchOnly = () => Boolean(coarse && coarse.matches);
const specimen = createSpecimenLens({
  base: 'assets/', clearCentre: false,
  alternateHint: () => (touchOnly() ? 'tap the figure to alternate' : 'press 8 to alternate'),
});
const canvas = $('mood-canvas');
canvas.addEventListener('click', () => specimen.alternate());
const ctx = canvas.getContext('2d');
const voices = VOICE_HZ.map(() => 0);
let phase = 0;
let last = null;
let dpr = 1;

function resize() {
  dpr = Math.min(2, win.devicePixelRatio || 1);
  const box = canvas.getBoundingClientRect();
  canvas.width = Math.max(1, Math.round(box.width * dpr));
  canvas.height = Math.max(1, Math.round(box.height * dpr));
}

function frame(now) {
  win.requestAnimationFrame(frame);
  if (doc.hidden) return;
  const dt = last === null ? 0.016 : Math.min(0.05, Math.max(0, (now - last) / 1000));
  last = now;
  try {
    const amp = mood.meter();
    const spec = mood.spectrum();
    if (spec) {
      const half = spec.length / 2;
      const size = half / 4;
      for (let b = 0; b < 4; b++) {
        let sum = 0;
        for (let i = b * size; i < (b + 1) * size; i++) sum += spec[i];
        voices[b] += (sum / size / 255 - voices[b]) * 0.14;
      }
    }
    phase += 0.16 * dt;
    const brightness = Object.hasOwn(mood.handles, 'brightness') ? mood.handles.brightness : 0.5;
    const scale = 0.82 + 0.5 * brightness;
    const list = VOICE_HZ.map((hz, i) => ({
      freq: hz * scale, level: 0.18 + 0.9 * voices[i], on: voices[i] > 0.02 || amp > 0.03,
    })).filter((v) => v.on);
    const w = canvas.width / dpr;
    const h = canvas.height / dpr;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    specimen.render(ctx, w, h, {
      t: now / 1000, dt, amp, breath: { value: 0.5 + 0.5 * Math.sin(phase) }, voices: list, engaged: mood.engaged, pokes: [],
    });
  } catch (e) {
    console.error('ULMA: the MOOD frame failed:', e);
  }
}

renderRoom();
if (!featureEnabled('mood')) {
  disableAll();
} else {
  wire();
  resize();
  win.addEventListener('resize', resize);
  win.requestAnimationFrame(frame);
}
doc.body.dataset.ready = 'true';
