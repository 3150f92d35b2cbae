// OBSERVE (the chamber): the field alone with one quiet bar — name, clock, VEIL, engage, mark
// and link, OPEN INSTRUMENT — plus the field-ready panel of the catalogue pathways and the
// refusal of a moment sealed on another engine. Every name shown here is set as text.
import { WRITERS } from '../../foundation/event-bus.js';
import { el } from '../../util/element.js';
import { roomRefusalText } from '../../seal/moment.js';

const TITLES = Object.freeze({ play: 'PLAY A FIELD', guide: 'GUIDE A SESSION', create: 'CREATE A FIELD' });
const CLOCK_MS = 500;

/** VEIL 0..100 to a cutoff, 500 Hz to 5000 Hz on a log scale. */
export const veilToCutoff = (v) => Math.round(500 * 10 ** (v / 100));
/** A cutoff back to the VEIL position, clamped and rounded. */
export function cutoffToVeil(cutoff) {
  const c = Number.isFinite(Number(cutoff)) ? Number(cutoff) : 500;
  return Math.min(100, Math.max(0, Math.round((100 * Math.log(Math.max(500, c) / 500)) / Math.log(10))));
}

/** A sealed engine version as outside text: a short string or number, else "?". */
export function versionText(value) {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value !== 'string' || value === '') return '?';
  return value.length > 64 ? `${value.slice(0, 64)}…` : value;
}

const button = (doc, id, text, cls = 'chamber-btn') => el(doc, 'button', { type: 'button', id, className: cls }, text);

const clockText = (ms) => {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
};

/**
 * deps: {doc, win, bus, audio, pathway() → "play"|"guide"|"create", canMark() → boolean,
 * clickEngage(), resize(), engineVersion, openOnBench(token), now() → the page's wall clock in ms }.
 */
export function mountObserve(deps) {
  const { doc, win, bus, audio, now = () => Date.now() } = deps;
  const body = doc.body;
  const stanceInstrument = doc.getElementById('stance-instrument');
  const stanceObserve = doc.getElementById('enter-chamber');

  const bar = el(doc, 'div', { id: 'chamber-bar', className: 'chamber-bar', role: 'group', 'aria-label': 'observe' });
  bar.hidden = true;
  const name = el(doc, 'span', { id: 'chamber-name', className: 'chamber-name' });
  const clock = el(doc, 'span', { id: 'chamber-clock', className: 'chamber-clock' }, '00:00');
  const veilLabel = el(doc, 'label', { className: 'chamber-veil-label' }, 'VEIL');
  const veil = el(doc, 'input', { type: 'range', id: 'chamber-veil', min: '0', max: '100', step: '1', value: '60', 'aria-label': 'veil' });
  veilLabel.append(veil);
  const engage = button(doc, 'chamber-engage', 'ENGAGE', 'chamber-btn chamber-engage');
  const mark = button(doc, 'chamber-mark', '◆ MARK');
  mark.dataset.capability = 'permanentMoments';
  const markCount = el(doc, 'span', { id: 'chamber-mark-count', className: 'chamber-mark-count' });
  const seal = button(doc, 'chamber-seal', 'COPY OPEN LINK');
  seal.dataset.capability = 'permanentMoments';
  const bench = button(doc, 'chamber-bench', 'OPEN INSTRUMENT');
  const group = (...children) => {
    const g = el(doc, 'div', { className: 'chamber-group' });
    g.append(...children);
    return g;
  };
  bar.append(group(name, clock), group(veilLabel), group(engage), group(mark, markCount, seal), group(bench));
  body.append(bar);
  // The lens, its caption and the truth footer keep above the bar, however tall it lays out.
  const keepClear = () => {
    if (bar.hidden) return;
    body.style.setProperty('--chamber-clear', `${Math.ceil(win.innerHeight - bar.getBoundingClientRect().top)}px`);
  };
  if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(keepClear).observe(bar);

  let inChamber = false;
  let clockStart = null;
  let clockTimer = null;
  let readyPanel = null;
  let refusalPanel = null;
  const pathway = () => deps.pathway() || 'create';

  function syncChamber() {
    const guide = pathway() === 'guide';
    const on = Boolean(audio.engaged);
    if (on) engage.textContent = guide ? 'END SESSION' : 'END';
    else engage.textContent = guide ? 'START SESSION' : pathway() === 'play' ? 'START' : 'ENGAGE';
    engage.classList.toggle('on', on);
  }

  function tick() {
    syncChamber();
    if (audio.engaged) {
      if (clockStart === null) clockStart = now();
      clock.textContent = clockText(now() - clockStart);
    } else {
      clockStart = null;
      clock.textContent = '00:00';
    }
  }

  function setStance(observing) {
    for (const [b, on] of [[stanceInstrument, !observing], [stanceObserve, observing]]) {
      if (!b) continue;
      b.classList.toggle('active', on);
      b.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
  }

  function presentBar() {
    const p = pathway();
    const allowed = deps.canMark();
    clock.hidden = p === 'play';
    seal.hidden = p === 'play' || !allowed;
    mark.hidden = !allowed;
    seal.disabled = !allowed;
    mark.disabled = !allowed;
    if (p === 'play') {
      mark.textContent = 'SAVE TO MY LIBRARY';
      mark.title = 'Store a sealed, reproducible Moment in My Library on this device.';
    } else {
      mark.textContent = '◆ MARK';
      mark.title = 'Mark this field as a sealed Moment in My Library on this device.';
    }
    seal.title = p === 'guide'
      ? 'Copy a version-pinned ULMA open link for this session result. This is not a public web share.'
      : 'Copy a version-pinned ULMA open link. This is not a public web share.';
    markCount.hidden = p !== 'guide';
  }

  function enterChamber(label) {
    inChamber = true;
    body.classList.add('chamber');
    setStance(true);
    bar.hidden = false;
    if (label !== undefined && label !== null) name.textContent = String(label);
    presentBar();
    veil.value = String(cutoffToVeil(audio.cutoff));
    syncChamber();
    if (clockTimer === null) clockTimer = win.setInterval(tick, CLOCK_MS);
    deps.onChange?.();
    win.requestAnimationFrame(() => deps.resize());
  }

  function exitChamber() {
    inChamber = false;
    body.classList.remove('chamber');
    setStance(false);
    bar.hidden = true;
    if (clockTimer !== null) win.clearInterval(clockTimer);
    clockTimer = null;
    removeReady();
    deps.onChange?.();
    win.requestAnimationFrame(() => deps.resize());
  }

  function removeReady() {
    if (readyPanel) readyPanel.remove();
    readyPanel = null;
  }

  /** The catalogue pathways' staging: OBSERVE with the name, and a start that engages. */
  function showFieldReady(session) {
    removeReady();
    const fieldName = session && typeof session.name === 'string' && session.name ? session.name : 'FIELD';
    enterChamber(fieldName);
    const guide = pathway() === 'guide';
    const panel = el(doc, 'div', { id: 'field-ready', className: 'field-ready', role: 'dialog', 'aria-label': 'field ready' });
    const start = button(doc, 'field-ready-start', guide ? 'START SESSION' : 'START', 'plate-btn field-ready-start');
    const open = button(doc, 'field-ready-open', 'OPEN INSTRUMENT', 'plate-btn');
    const actions = el(doc, 'div', { className: 'field-ready-actions' });
    actions.append(start, open);
    panel.append(
      el(doc, 'p', { className: 'field-ready-kicker' }, TITLES[pathway()]),
      el(doc, 'p', { className: 'field-ready-state' }, 'FIELD READY'),
      el(doc, 'h2', { className: 'field-ready-name', id: 'field-ready-name' }, fieldName),
      el(doc, 'p', { className: 'field-ready-line' }, guide
        ? 'A clean session surface for holding this field in a room. No sequence or transition plan is loaded.'
        : 'The field is staged for listening. Sound begins only after your gesture.'),
      actions,
    );
    start.addEventListener('click', () => {
      deps.clickEngage();
      removeReady();
      syncChamber();
    });
    open.addEventListener('click', () => {
      removeReady();
      exitChamber();
    });
    body.append(panel);
    readyPanel = panel;
  }

  /** A moment sealed on another engine: the OBSERVE look, the refusal, nothing applied. */
  function showRefusal(token, error) {
    if (refusalPanel) refusalPanel.remove();
    body.classList.add('chamber');
    bar.hidden = false;
    presentBar();
    name.textContent = 'REFUSED';
    const panel = el(doc, 'div', { id: 'chamber-refusal', className: 'chamber-refusal', role: 'alertdialog', 'aria-label': 'refused' });
    const open = button(doc, 'chamber-refusal-open', 'OPEN ON BENCH · MAY DIFFER', 'plate-btn');
    const dismiss = button(doc, 'chamber-refusal-dismiss', 'DISMISS', 'plate-btn');
    const actions = el(doc, 'div', { className: 'chamber-refusal-actions' });
    actions.append(open, dismiss);
    panel.append(
      el(doc, 'p', { className: 'chamber-refusal-title' }, 'A ROOM FROM ANOTHER INSTRUMENT'),
      el(doc, 'p', { className: 'chamber-refusal-text', id: 'chamber-refusal-text' },
        roomRefusalText(error)),
      actions,
    );
    open.addEventListener('click', () => {
      try { deps.openOnBench(token); } catch { /* a token that will not open is left alone */ }
      panel.remove();
      refusalPanel = null;
      exitChamber();
    });
    dismiss.addEventListener('click', () => {
      panel.remove();
      refusalPanel = null;
    });
    body.append(panel);
    refusalPanel = panel;
  }

  veil.addEventListener('input', () => {
    const value = veilToCutoff(Number(veil.value));
    bus.publish('intent/param', { target: 'chain', param: 'filterHz', value, source: 'chamber-veil' }, WRITERS.SHELL);
  });
  engage.addEventListener('click', () => {
    deps.clickEngage();
    win.setTimeout(syncChamber, 30);
  });
  bench.addEventListener('click', () => exitChamber());

  return {
    enterChamber, exitChamber, syncChamber, showFieldReady, showRefusal,
    get inChamber() { return inChamber; },
    get refusalShown() { return refusalPanel !== null; },
  };
}
