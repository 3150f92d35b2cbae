// The two modes of the instrument — free, or holding a named catalogue field — and the launch
// of every kind of catalogue entry, staging that waits for ENGAGE, the generated and breath
// entrances and the release that restores the free instrument.
import { resetBench, applyComposeConfig, applyVororuzField, applyBreathPlan } from './bench-reset.js';
import { BANKS, derive, resolve, mintSeed, toHex } from '../../composition/vororuz.js';
import { BREATH_PLANS } from '../../composition/breath.js';
import { PROTOCOLS, seanceMinutes } from '../../composition/seance.js';
import { el, setTitledText } from '../../util/element.js';

const CEREMONY_RAMP = 2.6;
const ARRIVAL_MS = 4200;
const DEFAULT_CARRIER = 136.10;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * deps: {doc, win, audio, suite, arranger, cycle, breath, seance, startSeance(protocolId, minutes) | null,
 * captureRecipe, applyRecipe, setLens, rebuildControls, showTransport, markSessionStart, clearSessionStart,
 * updateCarrierReadout, status {show, showError}, pathway(), materialAllowed(id), getSession(id),
 * experienceById(id), ribbon, observe}.
 */
export function createModes(deps) {
  const { audio, suite } = deps;
  let mode = 'instrument';
  let active = null;
  let pending = null;
  let adapted = false;
  let snapshot = null;
  let arrival = null;
  let launching = false; // the launch's own engine moves are not the operator's shaping
  // The instrument as the page opened it, before any field or autosave: an experience starts
  // from it, so nothing a field, a séance or a saved recipe left behind carries into it.
  let plainStart = null;
  try { plainStart = deps.captureRecipe(); } catch { plainStart = null; }

  const engine = {
    audio, suite, arranger: deps.arranger, cycle: deps.cycle, breath: deps.breath,
    materialAllowed: deps.materialAllowed,
    onLayerError: () => deps.status.show('A layer of this field could not be loaded.', 'error'),
  };

  function refresh() {
    if (deps.observe.inChamber) deps.observe.syncChamber();
    deps.ribbon.refresh({ session: active, pending: Boolean(pending), engaged: Boolean(audio.engaged), adapted, observing: deps.observe.inChamber });
  }

  function setMode(next, session) {
    if (next === 'session') {
      if (mode === 'instrument') {
        try { snapshot = deps.captureRecipe(); } catch { snapshot = null; }
      }
      if (session !== undefined && session !== null) {
        active = typeof session === 'string' ? { name: session } : session;
        adapted = false;
      }
      mode = 'session';
    } else {
      mode = 'instrument';
      active = null;
      adapted = false;
    }
    refresh();
  }

  function endSeance() {
    const s = deps.seance;
    if (s && (s.active || s.running) && typeof s.end === 'function') s.end();
  }

  function ceremonialStart() {
    audio.engage(CEREMONY_RAMP);
    deps.showTransport();
    deps.markSessionStart();
    refresh();
  }

  function startExperience(exp, catalogueSession) {
    if (!isRecord(exp)) return;
    endSeance();
    const entry = catalogueSession || deps.getSession(`xp-${exp.id}`)
      || { name: exp.name, code: 'EXPERIENCE', meta: `${exp.band} · ${exp.carrier} HZ`, kind: 'experience', ref: exp.id };
    setMode('session', entry);
    const wasLaunching = launching;
    launching = true;
    try { setUp(exp); } finally { launching = wasLaunching; }
    ceremonialStart();
    audio.bloomShimmer(exp.shimmer || 0, 14, 14);
    deps.setLens(Number.isInteger(exp.lens) ? exp.lens : 0);
    deps.rebuildControls();
    deps.updateCarrierReadout();
  }

  // A complete setup whatever played before: the plain start, then the experience's own values.
  // The séance desk is the operator's (its protocol, minutes and reading of the room): an
  // experience leaves it as it is.
  function setUp(exp) {
    if (plainStart) {
      const { seance: _desk, ...start } = plainStart;
      deps.applyRecipe({ ...start, lens: null });
    }
    resetBench(engine, exp.carrier);
    audio.ambienceClear();
    audio.setBeatMode('binaural');
    audio.setBeat(exp.beat);
    audio.setShimmer(0);
    suite.setPitch(exp.pitch || 0);
    suite.setClock('breath');
    suite.select(exp.suiteId);
    const chamber = audio.setChamberIR(exp.chamber);
    if (chamber && typeof chamber.catch === 'function') chamber.catch(() => {});
  }

  function launchKind(session) {
    switch (session.kind) {
      case 'experience': {
        const exp = deps.experienceById(session.ref);
        if (!exp) throw new Error(`The experience of ${session.name || 'this field'} is not in this instrument.`);
        startExperience(exp, session);
        return;
      }
      case 'seance': {
        if (!PROTOCOLS.some((p) => p.id === session.ref)) throw new Error(`The composition of ${session.name || 'this field'} is not in this instrument.`);
        endSeance();
        deps.startSeance(session.ref, seanceMinutes(session.minutes));
        audio.engage(CEREMONY_RAMP);
        deps.markSessionStart();
        return;
      }
      case 'compose': {
        if (!isRecord(session.config)) throw new Error('This field has no launch values.');
        endSeance();
        const c = session.config;
        applyComposeConfig(engine, c);
        ceremonialStart();
        if (c.shimmer !== undefined && c.shimmer !== null) audio.bloomShimmer(c.shimmer, 14, 14);
        if (Number.isInteger(c.lens)) deps.setLens(c.lens);
        return;
      }
      case 'recipe': {
        if (!isRecord(session.recipe)) throw new Error('This saved field holds no recipe.');
        deps.applyRecipe(session.recipe);
        ceremonialStart();
        return;
      }
      default:
        throw new Error('This field cannot be launched.');
    }
  }

  /** Configures and starts a catalogue entry; a failure is reported and undone. Returns success. */
  function launchSession(session) {
    if (!isRecord(session)) return false;
    const before = { mode, active, pending, adapted, snapshot };
    let rollback = null;
    try { rollback = deps.captureRecipe(); } catch { rollback = null; }
    try {
      if (session.kind === 'seance' && typeof deps.startSeance !== 'function') {
        throw new Error('The séance composer did not load, so this composition cannot start.');
      }
      launching = true;
      setMode('session', session);
      launchKind(session);
      launching = false;
    } catch (error) {
      launching = false;
      // Nothing half-applied: silence, the previous state back, the previous naming back.
      try { audio.standby(); } catch { /* already silent */ }
      if (rollback) {
        try { deps.applyRecipe(rollback); } catch { /* the state it came from */ }
      }
      ({ mode, active, pending, adapted, snapshot } = before);
      deps.clearSessionStart();
      deps.showTransport();
      refresh();
      deps.status.showError(error, 'The field could not be started.');
      return false;
    }
    deps.rebuildControls();
    deps.updateCarrierReadout();
    deps.showTransport();
    refresh();
    return true;
  }

  function showArrival(name) {
    const { doc, win } = deps;
    if (arrival) arrival.remove();
    const veil = el(doc, 'div', { id: 'arrival', className: 'arrival' });
    veil.append(el(doc, 'div', { className: 'arrival-name' }, name), el(doc, 'div', { className: 'arrival-line' }, 'ENGAGE when ready'));
    doc.body.append(veil);
    arrival = veil;
    win.requestAnimationFrame(() => veil.classList.add('fading'));
    win.setTimeout(() => {
      veil.remove();
      if (arrival === veil) arrival = null;
    }, ARRIVAL_MS);
  }

  /** Stages an entry without sound; the first ENGAGE launches it. */
  function armSession(session) {
    pending = session;
    setMode('session', session);
    const name = typeof session.name === 'string' ? session.name : '';
    const ro = deps.doc.getElementById('ro-session');
    setTitledText(ro, name || '—', name || null);
    if (session.kind === 'seance' && deps.startSeance) deps.startSeance(session.ref, seanceMinutes(session.minutes), { staged: () => pending === session && takeEngage() });
    const p = deps.pathway();
    if (p === 'play' || p === 'guide') deps.observe.showFieldReady(session);
    else showArrival(name);
    refresh();
  }

  /** For ENGAGE: a staged field launches instead, once. Returns whether it did. */
  function takeEngage() {
    if (!pending || audio.engaged) return false;
    const session = pending;
    pending = null;
    // A staged field that cannot start is not held: the instrument returns to where it was.
    if (!launchSession(session) && active === session) releaseQuietly();
    return true;
  }

  function releaseQuietly() {
    const restore = snapshot;
    snapshot = null;
    setMode('instrument');
    if (restore) {
      try { deps.applyRecipe(restore); } catch { /* the failure is already on the status line */ }
    }
    refresh();
  }

  function exitSession() {
    pending = null;
    endSeance();
    audio.standby();
    if (deps.observe.inChamber) deps.observe.exitChamber();
    const restore = snapshot;
    snapshot = null;
    setMode('instrument');
    if (restore) {
      try { deps.applyRecipe(restore); } catch (error) { deps.status.showError(error, 'The free instrument could not be restored.'); }
    }
    deps.showTransport();
    deps.clearSessionStart();
    refresh();
  }

  /** A generated VORORUZ field of that bank; an unknown bank is refused (false), nothing thrown. */
  function generateRoom(intention) {
    const id = typeof intention === 'string' ? intention.trim().toLowerCase() : '';
    if (!id || !Object.hasOwn(BANKS, id)) return false;
    const bank = BANKS[id];
    const derived = derive(id, mintSeed());
    const field = resolve(derived, bank.intention);
    setMode('session', { name: bank.label, code: 'GENERATED FIELD', meta: id.toUpperCase() });
    applyVororuzField(engine, field);
    const ro = deps.doc.getElementById('ro-session');
    setTitledText(ro, bank.label || '—', bank.label || null);
    deps.rebuildControls();
    deps.updateCarrierReadout();
    deps.observe.enterChamber(`${bank.label} · ${toHex(derived.seed).slice(0, 4)}`);
    refresh();
    return true;
  }

  /** A breath practice of that id; unknown → false. */
  function startBreath(planId) {
    const plan = BREATH_PLANS.find((p) => p.id === planId);
    if (!plan) return false;
    setMode('session', { name: plan.name, code: 'BREATH FIELD', meta: plan.pattern || '' });
    applyBreathPlan(engine, plan);
    deps.setLens(6);
    const ro = deps.doc.getElementById('ro-session');
    setTitledText(ro, plan.name || '—', plan.name || null);
    deps.rebuildControls();
    deps.updateCarrierReadout();
    deps.observe.enterChamber(`BREATH · ${plan.name}`);
    refresh();
    return true;
  }

  /**
   * A document opened over whatever was named: its field is now the instrument's, so the staged
   * or named field, a running séance and the free instrument kept for a release all go, and
   * nothing on the page names another field. The sound is not stopped.
   */
  function documentOpened(title) {
    const staged = Boolean(pending);
    pending = null;
    const s = deps.seance;
    if (s && s.active && typeof s.release === 'function') s.release();
    snapshot = null;
    if (arrival) {
      arrival.remove();
      arrival = null;
    }
    setMode('instrument');
    if (deps.observe.inChamber) {
      if (staged) deps.observe.exitChamber();
      else deps.observe.enterChamber(typeof title === 'string' && title ? title : 'UNTITLED FIELD');
    }
    deps.showTransport();
    refresh();
  }

  /** A field change while a named field is live or at standby marks it shaped. */
  function fieldChanged() {
    if (launching || mode !== 'session' || !active || pending || adapted) return;
    adapted = true;
    refresh();
  }

  return {
    setMode, refresh, launchSession, startExperience, armSession, takeEngage, exitSession,
    generateRoom, startBreath, fieldChanged, documentOpened,
    resetBench: (carrier = DEFAULT_CARRIER) => resetBench(engine, carrier),
    get mode() { return mode; },
    get activeCatalogueSession() { return active; },
    get pendingSession() { return pending; },
    get catalogueAdapted() { return adapted; },
  };
}
