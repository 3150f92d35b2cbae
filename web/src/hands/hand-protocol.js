// HandProtocol: the hand grammar's state machine. Once per sensed frame it reads up to two
// hands, decides the gesture, moves between HOME and the four stations, and hands the frame to
// the station mapping, which alone writes the engine. HOME holds the field while the hand
// chooses; a station plays one sound object; a held pinch shapes it; a fist holds, marks and
// inscribes; a swipe moves on; pinky-to-thumb or an open palm in the HOME corner returns.
// With no hand in view the last sound holds.
//
// What the HANDMADE lens does with it:
// - each sensing step: `ingest(result.landmarks, nowMs, width / height)`, then push `hands`
//   (the sorted landmark lists) to its presentation interpolator at nowMs;
// - each rendered frame (seconds = page ms / 1000): the tutor's and the follow's `update(this,
//   seconds)` and `driveReplay(seconds)`; then it draws from the read-only state: `phase`,
//   `station`, `hoverIndex`/`hoverProgress`, `readout()`, `intention`, `phrase`, `feedback`,
//   `observed`/`primaryIndex`/`primary`, `relation`/`relationHand`/`relationGrace`, `mudra`,
//   `mudraProgress`, `focused`, `united`, `grabbed`, `gripFinger`, `confidence`, `marks`,
//   `recorder` (trace, phrases, lastPhrase), `values`, `partials`, `nodes`, `selectedNode`, `note`;
// - from taps and keys: `enterStation(i, 'DIRECT' | 'SHORTCUT')`, `releaseHome()`;
// - on leaving the lens or STANDBY: `resetPresence()` (STANDBY also empties `marks` and
//   `recorder.clearTrace()`).
import { strongestContact } from './hand-pose.js';
import { readLandmarkFrame } from './hand-landmarks.js';
import { PhraseRecorder } from './hand-phrase.js';
import {
  initialSensing, observe, choosePrimary, stabilisePose, latchMudra, readRelation, readSignals,
  readAccent, resetSensing, progressOf,
} from './hand-sensing.js';
import {
  initialStationValues, initialNote, DEFAULT_PARTIALS, ensureNodes, coarsePlay, shapeStation, stationReadout,
  readEngineValues, heldStation,
} from './hand-stations.js';
import { handDiagnostics } from './hand-diagnostics.js';
import { clamp } from '../util/numbers.js';

export { HAND_CONNECTIONS, handMetrics, fingerExtensions, classifyHandPose, inferMudra } from './hand-pose.js';
export {
  SCALE, CHORDS, NODE_FINGER, midiToFreq, APERTURE_CLOSED, APERTURE_OPEN, heldStation, heldPartials, heldNodes,
} from './hand-stations.js';

export const HAND_GRAMMAR_VERSION = '2.13.0';

const station = (index, id, label, x, y, hands, depth, object, finger) => Object.freeze({ index, id, label, x, y, hands, depth, object, finger });
export const STATIONS = Object.freeze([
  station(0, 'aperture', 'APERTURE', 0.25, 0.36, 1, 'FOUNDATION', 'FILTER IRIS', 'index'),
  station(1, 'space', 'SPACE', 0.50, 0.22, 2, 'RELATIONAL', 'ROOM', 'middle'),
  station(2, 'spectrum', 'SPECTRUM', 0.75, 0.36, 1, 'DEEP', 'PARTIAL COMB', 'ring'),
  station(3, 'nodes', 'NODES', 0.50, 0.68, 1, 'EMERGENT', 'VOICE CONSTELLATION', 'pinky'),
]);

export const STATION_FINGER = Object.freeze(Object.fromEntries(STATIONS.map((s) => [s.id, s.finger.toUpperCase()])));
const FINGER_STATION = Object.freeze(Object.fromEntries(STATIONS.map((s) => [s.finger, s.index])));

const ENTER_RADIUS = 0.075;
const ENTER_HOLD = 0.70;
const CORNER_HOLD = 0.80;
const MARK_HOLD = 0.65;
const PHRASE_HOLD = 1.5;
const MAX_MARKS = 8;
const GRIP_ON = 0.68;
const GRIP_OFF = 0.55;
const SWIPE_GAP = 0.75;
const SWIPE_SPEED = 1.35;
const NOTICE_GAP = 0.12;
// The detector misses a still hand now and then (a frame in three for some hands): a dropout of
// up to two sensed frames, and no longer than this, is the same hand, not one gone and back.
export const DROPOUT_FRAMES = 2;
export const DROPOUT_SECONDS = 0.25;
// A swipe's own return stroke: the hand swings back the other way before it comes to rest. A move
// the other way counts again once the hand has been slow this long after its last fast frame.
export const SWIPE_REST = 0.35;
const SWIPE_MOVING = SWIPE_SPEED / 2;
// An open hand heading for the HOME corner is going home, not swiping: a move that would reach
// the corner's column at a height this near its box is no swipe.
const CORNER_X = 0.17;
const CORNER_Y = 0.18;
const CORNER_AIM = 0.1;

// The gestures whose readout names the station's object and parameter.
const STATION_GESTURES = Object.freeze(['MOVE', 'PINCH', 'HOLD']);

const pct = (v) => Math.round(v * 100);

const noHandFeedback = () => ({
  hands: 0, gesture: 'NO HAND', confidence: 0, object: '—', param: 'THE LAST STATE HOLDS', modifier: null, uncertain: false,
});

const deepCopy = (v) => JSON.parse(JSON.stringify(v));

export class HandProtocol {
  // `onDrop(reason)` hears of every landmark frame refused at the edge.
  constructor({ recorder = new PhraseRecorder(), onDrop = null } = {}) {
    this.audio = null;
    this.onChange = null;
    this.onDrop = onDrop;
    this.droppedFrames = 0;
    this.now = 0;
    this.hands = [];
    this.observed = [];
    this.phase = 'home';
    this.stationIndex = -1;
    this.hoverIndex = -1;
    this.hoverProgress = 0;
    this.grabbed = false;
    this.grabConfidence = 0;
    this.held = false;
    this.confidence = 0;
    this.intention = 'CHOOSE A STATION';
    this.phrase = 'HOME HOLDS THE FIELD - ENTER A STATION TO PLAY';
    this.feedback = noHandFeedback();
    this.marks = [];
    this.recorder = recorder;
    this.selectedNode = -1;
    this.fingerLatch = false;
    this.fingerGripping = false;
    this.gripFinger = null;
    this.addressArmed = true;
    this.returnArmed = false;
    this.fingerRead = { finger: null, contact: 0 };
    this.grabLatch = false;
    this.hoverStart = 0;
    this.homeCornerStart = null;
    this.homeCornerProgress = 0;
    this.fistStart = null;
    this.fistMarked = false;
    this.fistInscribed = false;
    this.lastSwipe = -Infinity;
    this.swipeDir = 0;
    this.lastFastMove = -Infinity;
    this.missedFrames = 0;
    this.lastSeen = -Infinity;
    this.lastNotice = 0;
    this._releasing = false;
    this.present = false;
    this.aspect = 1;
    this.lastNodesMidi = null;
    Object.assign(this, initialSensing());
    this.values = initialStationValues();
    this.partials = DEFAULT_PARTIALS.slice();
    this.nodes = null;
    this.note = initialNote();
  }

  get station() { return this.stationIndex >= 0 ? STATIONS[this.stationIndex] : null; }
  get primary() { return this.observed[this.primaryIndex] ?? null; }
  get focused() { return this.now < this.focusUntil; }
  get united() { return this.now < this.unionUntil; }

  bind(audio, onChange) {
    this.audio = audio ?? null;
    this.onChange = typeof onChange === 'function' ? onChange : null;
    const sculpt = audio?.sculpt;
    if (Array.isArray(sculpt) && sculpt.length) {
      for (let i = 0; i < Math.min(12, sculpt.length); i++) if (Number.isFinite(sculpt[i])) this.partials[i] = sculpt[i];
    }
  }

  // One sensed frame: the kit's hands (each 21 points), the sensing time in ms and the
  // aperture's width/height. A malformed frame is dropped whole: false, and nothing changes.
  ingest(landmarks, nowMs, aspect = 1) {
    const frame = readLandmarkFrame(landmarks);
    const drop = frame.drop ?? (Number.isFinite(nowMs) ? null : 'bad-time');
    if (drop) {
      this.droppedFrames += 1;
      try { this.onDrop?.(drop); } catch {}
      return false;
    }
    this.now = nowMs / 1000;
    this.aspect = clamp(Number.isFinite(aspect) ? aspect : 1, 0.45, 2.4);
    if (frame.hands.length === 0) {
      // A hand missed for a frame or two keeps its place, its timers and its holds.
      if (this.present && this.missedFrames < DROPOUT_FRAMES && this.now - this.lastSeen <= DROPOUT_SECONDS) {
        this.missedFrames += 1;
        return true;
      }
      this.resetPresence();
      return true;
    }
    this.missedFrames = 0;
    this.lastSeen = this.now;

    observe(this, frame.hands);
    choosePrimary(this);
    if (!this.present) { this.recorder.markSegment(this.now); this.present = true; }
    stabilisePose(this);
    latchMudra(this);
    readRelation(this);
    readSignals(this);
    readAccent(this);

    if (!this.fingerStep()) {
      if (this.phase === 'home') this.homeStep();
      else this.playingStep();
    }
    if (this.audio && this.station && this.phase === 'playing' && !this.recorder.isReplaying
        && this.pose !== 'fist' && !this.held && !this.grabbed) {
      coarsePlay(this);
    }
    this.composeFeedback();
    if (!this.recorder.isReplaying) this.recorder.sample(this.traceSample());
    const m = this.primary.m;
    this.lastPalm = { sx: m.sx, py: m.py, t: this.now };
    if (this.onChange && this.now - this.lastNotice > NOTICE_GAP) {
      this.lastNotice = this.now;
      try { this.onChange(); } catch {}
    }
    return true;
  }

  resetPresence() {
    this.hands = [];
    this.observed = [];
    this.hoverIndex = -1;
    this.hoverProgress = 0;
    this.grabbed = false;
    this.grabConfidence = 0;
    this.held = false;
    this.grabLatch = false;
    this.homeCornerStart = null;
    this.homeCornerProgress = 0;
    this._releasing = false;
    this.fistStart = null;
    this.fistMarked = false;
    this.fistInscribed = false;
    resetSensing(this);
    this.present = false;
    this.missedFrames = 0;
    this.swipeDir = 0;
    this.lastFastMove = -Infinity;
    this.fingerLatch = false;
    this.fingerGripping = false;
    this.gripFinger = null;
    this.fingerRead = { finger: null, contact: 0 };
    this.addressArmed = false;
    this.returnArmed = false;
    this.intention = this.phase === 'home' ? 'CHOOSE A STATION' : 'LISTEN';
    this.phrase = 'NO HAND - THE LAST STATE HOLDS';
    this.feedback = noHandFeedback();
  }

  enterStation(index, via = 'HOLD') {
    const i = Math.trunc(Number(index));
    if (!Number.isFinite(i)) return false;
    this.stationIndex = ((i % STATIONS.length) + STATIONS.length) % STATIONS.length;
    const s = STATIONS[this.stationIndex];
    this.phase = 'playing';
    this.hoverIndex = -1;
    this.hoverProgress = 0;
    this.grabbed = false;
    this.grabLatch = false;
    this.returnArmed = false;
    if (via !== 'PINCH') {
      this.fingerLatch = false;
      this.fingerGripping = false;
      this.gripFinger = null;
    }
    this.selectedNode = -1;
    this.bindRatio = null;
    if (s.id === 'nodes') ensureNodes(this);
    readEngineValues(this, s.id);
    this.recorder.markSegment(this.now);
    this.intention = `${via} - ${s.label}`;
    this.phrase = `${s.object} APPEARS - PINCH TO SHAPE, FIST TO HOLD`;
    return true;
  }

  releaseHome() {
    this.phase = 'home';
    this.stationIndex = -1;
    this.grabbed = false;
    this.grabLatch = false;
    this.held = false;
    this.fistStart = null;
    this.fistMarked = false;
    this.fistInscribed = false;
    this.homeCornerStart = null;
    this.homeCornerProgress = 0;
    this._releasing = false;
    this.fingerLatch = false;
    this.fingerGripping = false;
    this.gripFinger = null;
    this.addressArmed = false;
    this.selectedNode = -1;
    this.recorder.markSegment(this.now);
    this.intention = 'RELEASE - HOME';
    this.phrase = 'THE FIELD HOLDS - CHOOSE A STATION TO PLAY AGAIN';
  }

  // Finger-to-thumb: at HOME a finger pinch enters its station and grips at once.
  fingerStep() {
    const read = strongestContact(this.primary);
    this.fingerRead = read;
    const c = read.contact;
    if (this.phase === 'playing') {
      if (this.fingerGripping && c < GRIP_OFF) {
        this.fingerLatch = false;
        this.fingerGripping = false;
        this.gripFinger = null;
      }
      return false;
    }
    if (c < GRIP_OFF) this.addressArmed = true;
    if (!this.fingerLatch && this.addressArmed && c >= GRIP_ON) this.fingerLatch = true;
    else if (this.fingerLatch && c < GRIP_OFF) this.fingerLatch = false;
    if (!this.fingerLatch || !read.finger) {
      this.fingerGripping = false;
      this.gripFinger = null;
      return false;
    }
    this.enterStation(FINGER_STATION[read.finger], 'PINCH');
    this.fingerGripping = true;
    this.gripFinger = read.finger;
    this.grabbed = true;
    this.grabLatch = true;
    this.grabConfidence = c;
    this.confidence = c;
    this.intention = `SHAPE ${this.station.object}`;
    shapeStation(this);
    return true;
  }

  homeStep() {
    const m = this.primary.m;
    let best = -1;
    let d = Infinity;
    for (const s of STATIONS) {
      const ds = Math.hypot((m.sx - s.x) * this.aspect, m.py - s.y);
      if (ds < d) { d = ds; best = s.index; }
    }
    if (d > ENTER_RADIUS) {
      this.hoverIndex = -1;
      this.hoverProgress = 0;
      this.hoverStart = this.now;
      this.confidence = clamp(1 - d / 0.35) * 0.45;
      this.intention = 'THE FIELD HOLDS WHILE YOU CHOOSE';
      this.phrase = 'MOVE INTO A STATION AND HOLD TO ENTER';
      return;
    }
    if (this.hoverIndex !== best) { this.hoverIndex = best; this.hoverStart = this.now; }
    const s = STATIONS[best];
    const progress = progressOf(this.now - this.hoverStart, ENTER_HOLD);
    this.hoverProgress = progress;
    this.confidence = 0.68 + 0.32 * progress;
    this.intention = `ENTER ${s.label}`;
    this.phrase = `${s.object} - HOLD ${pct(progress)}%${s.hands > 1 ? ` - ${s.hands} HANDS TO SHAPE` : ''}`;
    if (progress >= 1) this.enterStation(best, 'HOLD');
  }

  playingStep() {
    const m = this.primary.m;
    const s = this.station;
    // An open palm held in the HOME corner lets the sound go.
    if (m.sx < 0.17 && m.py < 0.18 && this.pose === 'open') {
      this._releasing = true;
      if (this.homeCornerStart === null) this.homeCornerStart = this.now;
      const progress = progressOf(this.now - this.homeCornerStart, CORNER_HOLD);
      this.homeCornerProgress = progress;
      this.intention = `RELEASE HOME ${pct(progress)}%`;
      this.confidence = 0.7 + 0.3 * progress;
      if (progress >= 1) this.releaseHome();
      return;
    }
    this._releasing = false;
    this.homeCornerStart = null;
    this.homeCornerProgress = 0;

    this.grabConfidence = this.primary.m.pinch;
    if (!this.grabLatch && this.grabConfidence >= GRIP_ON) this.grabLatch = true;
    else if (this.grabLatch && this.grabConfidence < GRIP_OFF) this.grabLatch = false;
    this.grabbed = this.grabLatch && this.pose !== 'fist';

    if (this.pose === 'fist') { this.fistStep(); return; }
    this.fistStart = null;
    this.fistMarked = false;
    this.fistInscribed = false;
    this.held = false;

    if (!this.grabbed && this.swipeStep()) return;

    const pinky = this.fingerRead.finger === 'pinky' ? this.fingerRead.contact : 0;
    if (pinky < GRIP_OFF) this.returnArmed = true;
    else if (this.returnArmed && pinky >= GRIP_ON) {
      this.confidence = pinky;
      this.releaseHome();
      this.intention = 'RETURN - HOME';
      return;
    }

    if (this.grabbed) {
      this.confidence = this.grabConfidence;
      this.intention = `SHAPE ${s.object}`;
      shapeStation(this);
      return;
    }
    this.confidence = Math.max(0.4, this.grabConfidence);
    this.intention = this.grabConfidence > 0.4 ? 'HOLD THE CONTACT TO SHAPE' : 'THE FIELD FOLLOWS - PINCH TO SHAPE';
    this.phrase = s.id === 'space' && this.observed.length < 2
      ? 'HEIGHT SETS THE ROOM - A SECOND HAND ADDS ECHO AND WIDTH'
      : `${s.label} FOLLOWS YOUR HAND - PINCH TO SHAPE IT`;
  }

  fistStep() {
    this.held = true;
    if (this.fistStart === null) this.fistStart = this.now;
    const elapsed = this.now - this.fistStart;
    const mark = progressOf(elapsed, MARK_HOLD);
    const phrase = progressOf(elapsed, PHRASE_HOLD);
    this.confidence = 0.72 + 0.28 * mark;
    if (mark < 1) {
      this.intention = `HOLD ${pct(mark)}%`;
      this.phrase = 'THE FIST HOLDS THE SOUND - KEEP IT CLOSED TO MARK THIS STATE';
    } else if (phrase > 0.55 && !this.fistInscribed) {
      this.intention = `INSCRIBE ${pct(phrase)}%`;
      this.phrase = 'KEEP THE FIST CLOSED TO WRITE THE TRAJECTORY AS A PHRASE';
    }
    if (mark >= 1 && !this.fistMarked) { this.fistMarked = true; this.fileMark(); }
    if (phrase >= 1 && !this.fistInscribed) { this.fistInscribed = true; this.inscribe(); }
  }

  swipeStep() {
    const last = this.lastPalm;
    if (!last) return false;
    const m = this.primary.m;
    const dt = Math.max(1 / 120, this.now - last.t);
    const dx = m.sx - last.sx;
    const dy = m.py - last.py;
    const vx = dx / dt;
    // The stroke after a swipe, and the swing back, last while the hand keeps moving.
    if (this.swipeDir && this.now - this.lastFastMove >= SWIPE_REST) this.swipeDir = 0;
    if (this.swipeDir && Math.abs(vx) >= SWIPE_MOVING) this.lastFastMove = this.now;
    if (this.now - this.lastSwipe < SWIPE_GAP) return false;
    if (Math.abs(vx) < SWIPE_SPEED || Math.abs(dx) < 1.45 * Math.abs(dy)) return false;
    const dir = Math.sign(vx);
    if (this.swipeDir === -dir) return false;
    if (dir < 0 && this.pose === 'open' && this.headingHome(m, vx, dy / dt)) return false;
    this.lastSwipe = this.now;
    this.swipeDir = dir;
    this.lastFastMove = this.now;
    if (vx > 0) this.enterStation(this.stationIndex + 1, 'NEXT');
    else this.enterStation(this.stationIndex - 1, 'PREVIOUS');
    this.confidence = clamp(Math.abs(vx) / 2.6, 0.72, 1);
    return true;
  }

  // Whether a leftward move at (vx, vy) carries the palm into the HOME corner.
  headingHome(m, vx, vy) {
    if (m.sx <= CORNER_X) return m.py < CORNER_Y + CORNER_AIM;
    const t = (m.sx - CORNER_X) / -vx;
    return m.py + vy * t < CORNER_Y + CORNER_AIM;
  }

  fileMark() {
    const s = this.station;
    const m = this.primary.m;
    this.marks.push({
      id: `${s.id}-${Math.round(this.now * 1000)}`, station: s.id, label: s.label,
      x: m.sx, y: m.py, values: deepCopy(heldStation(this, s.id)), created: this.now,
    });
    while (this.marks.length > MAX_MARKS) this.marks.shift();
    this.intention = `STATE MARKED - ${s.label} ${this.marks.length}`;
    this.phrase = 'A MARK FILED FROM THIS STATE';
  }

  inscribe() {
    const s = this.station;
    const phrase = this.recorder.inscribe(this.now, s?.id ?? 'home');
    if (!phrase) {
      this.phrase = 'TOO SHORT TO INSCRIBE - MOVE FIRST, THEN HOLD THE FIST';
      return null;
    }
    const id = String(phrase.station).toUpperCase();
    this.intention = phrase.generations > 1 ? `PHRASE DEVELOPED - ${id} · GEN ${phrase.generations}` : `PHRASE INSCRIBED - ${id}`;
    this.phrase = 'THE TRAJECTORY IS WRITTEN - OPEN TO RELEASE, GHOST TO REPLAY';
    return phrase;
  }

  composeFeedback() {
    const f = { hands: this.observed.length, gesture: 'READY', confidence: this.confidence, object: 'FIELD HOLDS', param: 'ENTER A STATION', modifier: null, uncertain: false };
    if (this.phase === 'home') {
      if (this.hoverIndex >= 0) {
        const s = STATIONS[this.hoverIndex];
        f.gesture = 'ENTER';
        f.object = `${s.label} · ${s.object}`;
        f.param = `HOLD ${pct(this.hoverProgress)}%`;
      }
    } else {
      Object.assign(f, stationReadout(this));
      if (this.pose === 'fist' || this.held) f.gesture = 'HOLD';
      else if (this._releasing) {
        f.gesture = 'RELEASE';
        f.object = this.station.label;
        f.param = `HOME ${pct(this.homeCornerProgress)}%`;
      } else if (this.grabbed) f.gesture = 'PINCH';
      else {
        f.gesture = 'MOVE';
        f.uncertain = this.grabConfidence > 0.30 && this.grabConfidence < 0.68;
      }
    }
    if (this.relation !== 'SOLO') f.modifier = this.relation;
    else if (this.gripFinger) f.modifier = this.gripFinger.toUpperCase();
    else if (this.focused) f.modifier = 'FOCUS';
    else if (this.united) f.modifier = 'UNION';
    this.feedback = f;
  }

  traceSample() {
    const m = this.primary.m;
    const a = this.audio;
    const v = this.values;
    const params = a
      ? { cutoff: a.cutoff, resonance: a.resonance, drive: a.drive, chamber: a.chamber, echo: a.echo, spread: a.suiteSpread }
      : { cutoff: v.aperture.cutoff, resonance: v.aperture.resonance, drive: 1.15, chamber: v.space.chamber, echo: v.space.echo, spread: v.space.spread };
    return {
      t: this.now, x: m.sx, y: m.py, pinch: clamp(m.pinch), intensity: this.signals.intensity,
      pose: this.pose, station: this.station?.id ?? null, held: this.held, note: this.lastNodesMidi,
      event: this.grabbed ? 'shape' : null, params,
    };
  }

  readout() {
    const f = this.feedback;
    if (!f || f.gesture === 'NO HAND') return 'NO HAND — THE LAST STATE HOLDS';
    const c = Math.round((f.confidence || 0) * 100);
    if (f.uncertain) return `UNCERTAIN ${c}% — HOLD THE SHAPE`;
    // A station's object and parameter are read again now: the engine may have moved since the
    // last sensed frame (a replay, the bench), and the readout says what sounds.
    const live = this.phase === 'playing' && this.station && STATION_GESTURES.includes(f.gesture);
    const { object, param } = live ? stationReadout(this) : f;
    return `${f.gesture} ${c}% — ${object} — ${param}${f.modifier ? ` · ${f.modifier}` : ''}`;
  }

  // Called every rendered frame, hand or not: a running replay drives the engine again.
  driveReplay(now) {
    const frame = this.recorder.replayState(now);
    const a = this.audio;
    if (frame && a && a.engaged) {
      const p = frame.params;
      a.setCutoff(p.cutoff);
      a.setResonance(p.resonance);
      a.setDrive(p.drive);
      a.setChamber(p.chamber);
      a.setEcho(p.echo);
      a.setSuiteSpread(p.spread);
    }
    return frame;
  }
}

// The one grammar of the page; the HANDMADE lens feeds it.
export const handProtocol = new HandProtocol({ onDrop: (reason) => handDiagnostics.countDropped(reason) });
