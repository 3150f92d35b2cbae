// The control bench: the complete laboratory rail of the instrument page, fifteen foldable
// sections on five pages, every quantity of the field with a control that shows its value.
// It is built from scratch whenever the page lays down a whole new field; the shaping
// parameters the field store knows go through the store as intents, every other control calls
// its engine directly.
import { bus, WRITERS } from '../../foundation/event-bus.js';
import { provenanceTier } from '../../catalogue/provenance.js';
import { materialAllowedForProfile } from '../../foundation/profile.js';
import { makeKit, setText } from './dom.js';
import { buildExperiences, buildSeance, buildVororuz, buildBreathClock, defaultSave } from './play.js';
import { buildSuites, buildArrangement, buildArpeggiator, buildFieldLibrary } from './field.js';
import { buildOscillators, buildBeat } from './voices.js';
import { buildTimbre } from './chain.js';
import { SERIES, seriesBuilder } from './calibration.js';
import { buildInput, INPUT_SECTION } from './input.js';
import { attachTooltip } from '../tooltip.js';
import { pageStorage } from '../../foundation/page-storage.js';

export { WAVES, BEAT_BANDS } from './voices.js';

const BENCH_PAGE_KEY = 'rararevi.benchPage';
const FOLDED_KEY = 'rararevi.folded';

export const BENCH_PAGES = Object.freeze([
  { id: 'play', label: 'PLAY', note: 'experiences · séance · pandora · breath' },
  { id: 'voices', label: 'VOICES', note: 'the oscillator bank · beat · transpose' },
  { id: 'chain', label: 'CHAIN', note: 'timbre · rooms · sources' },
  { id: 'field', label: 'FIELD', note: 'suites · arrangement · layers' },
  { id: 'bank', label: 'BANK', note: 'calibration references' },
].map((p) => Object.freeze(p)));

/** A page id, or "play" for anything unknown. */
export function clampBenchPage(id) {
  return BENCH_PAGES.some((p) => p.id === id) ? id : 'play';
}

const section = (label, page, chip, key) => Object.freeze({ label, page, chip, key });

export const SECTIONS = Object.freeze([
  section('EXPERIENCES', 'play', null, 'experiences'),
  section('SÉANCE', 'play', 'orientation', 'seance'),
  section('HARMONIC SUITES', 'field', null, 'suites'),
  section('ARRANGEMENT', 'field', null, 'arrangement'),
  section('ARPEGGIATOR', 'field', null, 'arpeggiator'),
  section('VORORUZ', 'play', 'orientation', 'vororuz'),
  section('OSCILLATOR BANK', 'voices', null, 'oscillators'),
  section('BEAT', 'voices', 'entrainment', 'beat'),
  section('TIMBRE', 'chain', null, 'timbre'),
  section(INPUT_SECTION, 'chain', null, 'input'),
  section('FIELD LIBRARY', 'field', null, 'library'),
  section('BREATH CLOCK', 'play', null, 'breath'),
  section('PLANETARY SERIES', 'bank', 'provenance', 'planetary'),
  section('MERIDIAN SERIES', 'bank', 'tradition', 'meridian'),
  section('SOLFEGGIO SERIES', 'bank', 'tradition', 'solfeggio'),
]);

function readPage(storage) {
  try {
    return clampBenchPage(storage ? storage.getItem(BENCH_PAGE_KEY) : null);
  } catch {
    return 'play';
  }
}

function readFolded(storage) {
  try {
    const list = JSON.parse((storage && storage.getItem(FOLDED_KEY)) || '[]');
    return new Set(Array.isArray(list) ? list.filter((x) => typeof x === 'string') : []);
  } catch {
    return new Set();
  }
}

function writeTo(storage, key, value) {
  try {
    if (storage) storage.setItem(key, value);
  } catch { /* the choice stays in force for the run */ }
}

// The build in force: a timer or a late promise of an earlier build checks it and stands down.
let currentBuild = 0;

/**
 * Builds the bench into `root`, replacing whatever it held; the open page and the folded
 * sections are kept in `storage`. Returns {tick, flashBeat, refreshVoices, setPage}.
 */
export function buildControls(root, audio, breathClock, suiteEngine, arranger, seanceCtl, startExperience, onCarrierChange, inputController, { storage = pageStorage() } = {}) {
  const doc = root.ownerDocument;
  const write = (key, value) => writeTo(storage, key, value);
  const kit = makeKit(doc);
  const build = ++currentBuild;
  const win = doc.defaultView || globalThis;
  const carrierChanged = () => { if (typeof onCarrierChange === 'function') onCarrierChange(); };
  const views = {};
  const c = {
    kit, audio, breath: breathClock, suite: suiteEngine, arranger, seanceCtl,
    input: inputController || null,
    startExperience: (x) => { if (typeof startExperience === 'function') startExperience(x); },
    carrierChanged,
    // A bulk change of the bank: every row repaints, and the page follows the carrier.
    voicesChanged: () => {
      if (views.oscillators) views.oscillators.repaint();
      carrierChanged();
    },
    send: (target, param, value) => bus.publish('intent/param', { target, param, value, source: 'controls' }, WRITERS.SHELL),
    allowed: (id) => materialAllowedForProfile(id),
    saveSession: defaultSave,
    current: () => build === currentBuild,
    timers: {
      setTimeout: (fn, ms) => win.setTimeout(fn, ms),
      setInterval: (fn, ms) => win.setInterval(fn, ms),
      clearInterval: (id) => win.clearInterval(id),
    },
  };
  const shared = [];
  const builders = {
    experiences: buildExperiences,
    seance: buildSeance,
    suites: buildSuites,
    arrangement: buildArrangement,
    arpeggiator: buildArpeggiator,
    vororuz: buildVororuz,
    oscillators: buildOscillators,
    beat: buildBeat,
    timbre: buildTimbre,
    input: buildInput,
    library: buildFieldLibrary,
    breath: buildBreathClock,
    planetary: seriesBuilder(SERIES.PLANETARY, shared),
    meridian: seriesBuilder(SERIES.MERIDIAN, shared),
    solfeggio: seriesBuilder(SERIES.SOLFEGGIO, shared),
  };

  root.replaceChildren();
  root.classList.add('bench');
  const bar = kit.el('div', 'bench-pages');
  bar.setAttribute('role', 'tablist');
  const pageNote = kit.el('div', 'bench-page-note');
  const pageButtons = BENCH_PAGES.map((p) => {
    const b = kit.button(p.label, { cls: 'bench-page' });
    // The bar stands at the window's right edge: its tooltips are laid inside the window.
    attachTooltip(b, p.note);
    b.dataset.page = p.id;
    b.setAttribute('role', 'tab');
    b.addEventListener('click', () => {
      showPage(p.id);
      write(BENCH_PAGE_KEY, p.id);
    });
    return b;
  });
  bar.append(...pageButtons);
  // The tab list's own keys: arrows, Home and End move to a page and show it.
  bar.addEventListener('keydown', (e) => {
    const at = pageButtons.indexOf(doc.activeElement);
    const n = pageButtons.length;
    const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: n - 1 }[e.key];
    if (at < 0 || to === undefined) return;
    e.preventDefault();
    e.stopPropagation();
    const b = pageButtons[(to + n) % n];
    b.focus();
    b.click();
  });
  root.append(bar, pageNote);

  const folded = readFolded(storage);
  const sections = SECTIONS.map((s) => {
    const box = kit.el('section', 'bench-section');
    box.dataset.section = s.key;
    box.dataset.page = s.page;
    const head = kit.el('div', 'bench-head');
    head.setAttribute('role', 'button');
    head.tabIndex = 0;
    const mark = kit.el('span', 'bench-fold');
    const title = kit.el('span', 'bench-title', s.label);
    head.append(mark, title);
    const tier = s.chip ? provenanceTier(s.chip) : null;
    if (tier) {
      const chip = kit.el('span', 'bench-chip', tier.tag);
      chip.title = tier.caveat;
      chip.dataset.tier = tier.key;
      chip.addEventListener('click', (e) => e.stopPropagation());
      chip.addEventListener('keydown', (e) => e.stopPropagation());
      head.append(chip);
    }
    const body = kit.el('div', 'bench-body');
    box.append(head, body);
    const setFold = (on) => {
      box.classList.toggle('folded', on);
      body.hidden = on;
      mark.textContent = on ? '▸' : '▾';
      head.setAttribute('aria-expanded', on ? 'false' : 'true');
    };
    setFold(folded.has(s.label));
    const flip = () => {
      const on = !box.classList.contains('folded');
      setFold(on);
      if (on) folded.add(s.label);
      else folded.delete(s.label);
      write(FOLDED_KEY, JSON.stringify([...folded]));
    };
    head.addEventListener('click', flip);
    head.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        flip();
      }
    });
    root.append(box);
    try {
      views[s.key] = builders[s.key](c, body) || null;
    } catch (error) {
      // One section that cannot build leaves the rest of the bench standing.
      console.error(`ULMA: bench section ${s.label} failed:`, error);
      views[s.key] = null;
    }
    return { box, page: s.page };
  });

  function showPage(id) {
    const page = clampBenchPage(id);
    // Tabs say which page shows with aria-selected; pressed is a toggle button's state.
    for (const b of pageButtons) {
      const on = b.dataset.page === page;
      b.classList.toggle('lit', on);
      b.setAttribute('aria-selected', on ? 'true' : 'false');
      b.tabIndex = on ? 0 : -1;
    }
    setText(pageNote, BENCH_PAGES.find((p) => p.id === page).note);
    for (const s of sections) s.box.hidden = s.page !== page;
    root.dataset.page = page;
  }
  showPage(readPage(storage));

  const tap = views.suites && views.suites.tap;
  return {
    tick() {
      for (const key of ['breath', 'suites', 'seance']) if (views[key] && views[key].tick) views[key].tick();
    },
    flashBeat(accent) {
      if (!tap) return;
      tap.classList.remove('beat', 'beat-accent');
      void tap.offsetWidth; // a style flush, so the lamp restarts
      tap.classList.add(accent ? 'beat-accent' : 'beat');
    },
    refreshVoices() {
      if (views.oscillators) views.oscillators.repaint();
    },
    setPage(name) {
      showPage(name);
      write(BENCH_PAGE_KEY, clampBenchPage(name));
    },
  };
}
