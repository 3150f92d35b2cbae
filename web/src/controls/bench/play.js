// The PLAY page's sections: EXPERIENCES, SÉANCE, VORORUZ and BREATH CLOCK.
import { EXPERIENCES } from '../../catalogue/experiences.js';
import { BREATH_RATIOS } from '../../catalogue/presets.js';
import { BANKS, BANK_ORDER, derive, mintSeed } from '../../composition/vororuz.js';
import { keptField, layField, tuneField, loadFailureLine } from '../../composition/vororuz-field.js';
import { saveSession } from '../../catalogue/library.js';
import { PROFILE_IDS, runtimeProfile } from '../../foundation/profile.js';
import { PROTOCOLS } from '../../composition/seance.js';
import { setText } from './dom.js';
import { seanceReadingLine } from './bench-math.js';
import { SAVE_FAILURE_LINE } from '../feedback-states.js';


const SEANCE_MINUTES = Object.freeze([10, 20, 30, 45]);
const CATALOGUE_TITLE = 'Natural fields, signals, research, expeditions, instruments, drifts, nappes and compositions';

export function buildExperiences(c, body) {
  const { el, button, grid, note } = c.kit;
  const line = el('div', 'bench-preview-line', '—');
  const detail = el('div', 'bench-preview-note', 'hover an experience to read what it does');
  const show = (x) => {
    line.textContent = `${x.name} · ${x.band} · ${x.carrier} Hz`;
    detail.textContent = x.note;
  };
  const buttons = EXPERIENCES.map((x) => {
    const b = button('', { title: x.note, cls: 'bench-xp' });
    b.append(el('span', 'bench-xp-name', x.name), el('span', 'bench-xp-band', x.band));
    b.addEventListener('mouseenter', () => show(x));
    b.addEventListener('focus', () => show(x));
    b.addEventListener('click', () => {
      show(x);
      c.startExperience(x);
    });
    return b;
  });
  const link = el('a', 'bench-link', 'OPEN CATALOGUE →');
  link.href = 'library.html';
  link.title = CATALOGUE_TITLE;
  const preview = el('div', 'bench-preview');
  preview.append(line, detail);
  body.append(grid('bench-grid-2', buttons), preview, note('selecting enters the field · every lens remains available · headphones required for binaural beats'), link);
}

export function buildSeance(c, body) {
  const { el, button, grid, lit, label } = c.kit;
  const desk = c.seanceCtl || { state: { protocolId: null, minutes: 20, vector: null }, engine: null };
  const state = () => desk.state || {};
  const engine = () => desk.engine || null;
  const protocolButtons = PROTOCOLS.map((p) => {
    const b = button(p.name, { title: p.note });
    b.addEventListener('click', () => {
      if (typeof desk.setProtocol === 'function') desk.setProtocol(p.id);
      else if (desk.state) desk.state.protocolId = p.id;
      sync();
    });
    return { b, id: p.id };
  });
  const minuteButtons = SEANCE_MINUTES.map((m) => {
    const b = button(`${m} MIN`);
    b.addEventListener('click', () => {
      if (typeof desk.setMinutes === 'function') desk.setMinutes(m);
      else if (desk.state) desk.state.minutes = m;
      sync();
    });
    return { b, m };
  });
  const read = button('READ ROOM', { title: 'the camera measures the operator and the room — the séance is seeded by it' });
  read.addEventListener('click', () => {
    if (typeof desk.takeReading !== 'function') return;
    Promise.resolve().then(() => desk.takeReading()).catch(() => {}).finally(() => sync());
  });
  const begin = button('BEGIN', { cls: 'bench-begin' });
  begin.addEventListener('click', () => {
    if (typeof desk.toggle === 'function') {
      try { desk.toggle(); } catch {}
    }
    sync();
  });
  const reading = el('div', 'bench-reading');
  const readout = el('div', 'bench-readout', '—');
  if (protocolButtons.length) body.append(label('PROTOCOL'), grid('bench-grid-3', protocolButtons.map((x) => x.b)));
  body.append(
    label('DURATION'), grid('bench-grid-4', minuteButtons.map((x) => x.b)),
    grid('bench-grid-2', [read, begin]), reading, readout,
  );
  const statusText = () => {
    const e = engine();
    let s = null;
    try { s = e && typeof e.status === 'function' ? e.status() : null; } catch {}
    return s ? String(s) : '—';
  };
  function sync() {
    const st = state();
    for (const x of protocolButtons) lit(x.b, x.id === st.protocolId);
    for (const x of minuteButtons) lit(x.b, x.m === st.minutes);
    const e = engine();
    const active = Boolean(e && e.active);
    setText(begin, active ? 'END SÉANCE' : 'BEGIN');
    lit(begin, active);
    setText(reading, seanceReadingLine(st.vector));
    setText(readout, statusText());
  }
  sync();
  return {
    tick() {
      if (statusText() !== readout.textContent) sync();
    },
  };
}

export function buildVororuz(c, body) {
  const { el, button, grid, lit, slider } = c.kit;
  const { audio, suite } = c;
  let bank = 'derive';
  let field = null;
  let intention = BANKS.derive.intention;
  const readout = el('div', 'bench-readout');
  const showField = () => {
    if (field) readout.textContent = `${BANKS[field.bank].label} · #${field.seedHex} · ${field.suiteName} · ${field.progression}`;
    else readout.textContent = BANKS[bank].note;
  };
  const bankButtons = BANK_ORDER.map((id) => {
    const b = button(BANKS[id].label, { title: BANKS[id].note });
    b.addEventListener('click', () => choose(id));
    return { b, id };
  });
  const intent = slider('INTENTION', {
    min: 0, max: 100, value: intention,
    onInput: (v) => {
      intention = v;
      intent.show(String(v));
      if (field) rethreshold();
    },
  });
  intent.show(String(intention));
  const vary = button('VARY', { title: 'mint a new seed — a different field, same intention' });
  vary.addEventListener('click', () => {
    if (!field) {
      choose(bank);
      return;
    }
    field = derive(bank, mintSeed());
    layDown();
  });
  const keep = button('KEEP', { title: 'file this exact field in the library, reproducible by its seed' });
  keep.addEventListener('click', () => {
    if (field) keepField();
  });
  body.append(grid('bench-grid-3', bankButtons.map((x) => x.b)), intent.row, grid('bench-grid-2', [vary, keep]), readout);
  showField();

  function choose(id) {
    bank = id;
    intention = BANKS[id].intention;
    intent.input.value = String(intention);
    intent.show(String(intention));
    for (const x of bankButtons) lit(x.b, x.id === id);
    field = derive(id, mintSeed());
    layDown();
  }

  function layDown() {
    const d = field;
    // A load that fails is told in the readout while its field is still the one in hand.
    const onLoadError = (what) => { if (field === d) readout.textContent = loadFailureLine(what, d); };
    layField({ audio, suite, d, intent: intention, materialAllowed: c.allowed, onLoadError });
    showField();
    c.voicesChanged();
  }

  function rethreshold() {
    tuneField({ audio, suite, d: field, intent: intention, materialAllowed: c.allowed });
    c.voicesChanged();
  }

  function keepField() {
    const entry = keptField(field, intention);
    try {
      c.saveSession(entry);
      readout.textContent = keptLine(entry.code, runtimeProfile().id);
    } catch {
      readout.textContent = SAVE_FAILURE_LINE;
    }
  }
}

export const defaultSave = (entry) => saveSession(entry);

/** What KEEP says: the public demo's catalogue has no library, so there it says where the field is. */
export const keptLine = (code, profileId) => (profileId === PROFILE_IDS.WEB_DEMO
  ? `KEPT · ${code} — kept on this device; the demo lists no kept fields`
  : `KEPT · ${code} — filed in the library under SAVED`);

export function buildBreathClock(c, body) {
  const { el, button, grid, lit } = c.kit;
  const { breath } = c;
  const buttons = BREATH_RATIOS.map((r) => {
    const b = button(r.label);
    b.addEventListener('click', () => {
      breath.setRatio(r.inhale, r.hold, r.exhale);
      for (const x of buttons) lit(x.b, x.r === r);
    });
    return { b, r };
  });
  for (const x of buttons) lit(x.b, breath.inhale === x.r.inhale && breath.hold === x.r.hold && breath.exhale === x.r.exhale);
  const meter = el('div', 'bench-meter');
  const fill = el('div', 'bench-meter-fill');
  meter.append(fill);
  body.append(grid('bench-grid-4', buttons.map((x) => x.b)), meter);
  let shown = null;
  return {
    tick() {
      const v = Number(breath.value);
      const s = (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0).toFixed(3);
      if (s === shown) return;
      shown = s;
      fill.style.transform = `scaleX(${s})`;
    },
  };
}
