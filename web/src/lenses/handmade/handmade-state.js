// What the HANDMADE aperture shows and what a tap or a key there does: the sensor's status and
// detail, the CODEX, GHOST and TUTOR overlays, the station entered, the back step, and the
// replay and follow frames read once a frame. No camera or DOM: each press or key answers the
// one act left to the page (open the sensor, copy the diagnosis, full screen).
import {
  isFailedStatus, inRect, crumbHasBack, codexButtonRect, tutorButtonRect, fullButtonRect, ghostButtonRect,
  replayButtonRect, followButtonRect, clearTraceButtonRect, diagButtonRect, breadcrumbRect, homeMarkAt, HOME_REACH,
} from './handmade-layout.js';
import { codexLayout } from './handmade-codex.js';
import { handStationShortcutIndex, handStationAtPoint, handStationStripHit, FOOT_LIFT } from '../../hands/hand-navigation.js';

export const DETAILS = Object.freeze({
  IDLE: 'PRESS INSIDE THE APERTURE TO OPEN THE LOCAL HAND SENSOR',
  UNAVAILABLE: 'THIS BROWSER DOES NOT EXPOSE AN ON-DEVICE CAMERA',
  NO_CAMERA: 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY',
  CALIBRATING: 'LOADING HAND GRAMMAR V2 - CAMERA REMAINS LOCAL',
  OBSERVING: 'ONE OBJECT MOVES - PITCH ONLY IN NODES - FIST HOLDS',
  WAITING: 'THE HAND ENGINE HAS NOT ANSWERED FOR A SECOND - THE LAST STATE HOLDS',
  REFUSED: 'PERMISSION WAS NOT GIVEN - PRESS TO TRY AGAIN',
  STREAM: 'THE CAMERA DID NOT OPEN - CLOSE OTHER CAMERA APPS AND RETRY',
  TRACK_DEAD: 'THE CAMERA STOPPED IMMEDIATELY - PRESS TO RETRY',
  TRACK_TAKEN: 'THE CAMERA WAS TAKEN AWAY - PRESS TO RETRY',
  METADATA: 'THE CAMERA IMAGE NEVER ARRIVED - PRESS TO RETRY',
  PLAY: 'THE PREVIEW COULD NOT START - PRESS TO RETRY',
  MODULE: 'THE HAND ENGINE MODULE DID NOT LOAD - PRESS TO RETRY',
  RUNTIME: 'THE HAND ENGINE RUNTIME DID NOT START - PRESS TO RETRY',
  MODEL: 'THE HAND MODEL DID NOT LOAD - PRESS TO RETRY',
  MODEL_MISSING: 'MODEL MISSING - THIS BUILD HAS NO HAND MODEL',
  ENGINE: 'GPU AND CPU BOTH REFUSED - PRESS TO RETRY',
  INFERENCE: 'THE HAND ENGINE KEEPS REFUSING FRAMES - PRESS TO RETRY',
  OTHER: 'THE HAND SENSOR COULD NOT START - PRESS TO RETRY',
  COPIED: 'DIAGNOSTIC COPIED - PASTE IT INTO YOUR REPORT',
  CLIPBOARD_REFUSED: 'CLIPBOARD REFUSED - THE REPORT IS IN THE CONSOLE',
});

const nameOf = (error) => String((error && error.name) || 'ERROR').toUpperCase();

// The status and detail a failed stage shows.
export function failureStatus(stage, error) {
  switch (stage) {
    case 'no-camera': return ['UNAVAILABLE', DETAILS.NO_CAMERA];
    case 'camera':
      return error && error.name === 'NotAllowedError' ? ['CAMERA CLOSED', DETAILS.REFUSED] : [`CAMERA STREAM FAILED · ${nameOf(error)}`, DETAILS.STREAM];
    case 'track': return ['CAMERA TRACK ENDED', DETAILS.TRACK_DEAD];
    case 'track-ended': return ['CAMERA TRACK ENDED', DETAILS.TRACK_TAKEN];
    case 'video-metadata': return ['VIDEO METADATA FAILED', DETAILS.METADATA];
    case 'video-play': return [`VIDEO START FAILED · ${nameOf(error)}`, DETAILS.PLAY];
    case 'module': return ['MEDIAPIPE MODULE FAILED', DETAILS.MODULE];
    case 'runtime': return ['WASM INITIALIZATION FAILED', DETAILS.RUNTIME];
    case 'model': {
      const missing = error && (error.name === 'ModelMissing' || /returned 404$/.test(String(error.message)));
      return ['MODEL LOAD FAILED', missing ? DETAILS.MODEL_MISSING : DETAILS.MODEL];
    }
    case 'engine': return ['HAND ENGINE FAILED', DETAILS.ENGINE];
    case 'inference': return ['INFERENCE FAILED', DETAILS.INFERENCE];
    default: return ['CAMERA CLOSED', DETAILS.OTHER];
  }
}

/**
 * The act a press or key leaves to the page once the state has changed: `NONE` (consumed, no
 * further act), `PASS` (a key not consumed), `SENSOR` (open the sensor when it is closed),
 * `COPY` (copy the diagnosis), `FULLSCREEN` (toggle full screen), `LEAVE_FULLSCREEN`.
 */
export const ACT = Object.freeze({
  NONE: 'none', PASS: 'pass', SENSOR: 'sensor', COPY: 'copy', FULLSCREEN: 'fullscreen', LEAVE_FULLSCREEN: 'leave-fullscreen',
});

/** The aperture's state over the grammar, the tutor and the follow; `seconds()` is the page clock in seconds. */
export function createHandmadeState({ protocol, tutor, follow, seconds = () => globalThis.performance.now() / 1000 }) {
  const state = {
    status: 'IDLE',
    detail: DETAILS.IDLE,
    // The aperture's width over its height at the last frame: the grammar reads hands with it.
    aspect: 1,
    // How far the page's chip band lifts the footer and the strip, as last measured.
    footLift: FOOT_LIFT,
    codexOpen: false,
    codexPage: 0,
    ghostOn: false,
    replayFrame: null,
    followFrame: null,

    setStatus(status, detail) {
      state.status = status;
      state.detail = detail;
    },

    /** The overlay flags the breadcrumb and the drawing read. */
    flags(fullscreen) {
      return { codexOpen: state.codexOpen, tutor, fullscreen, ghostOn: state.ghostOn };
    },

    /** One frame at `at` seconds: the tutor, the replay and the follow move on; a follow's reward develops its phrase. */
    step(at) {
      tutor.update(protocol, at);
      state.replayFrame = protocol.driveReplay(at);
      state.followFrame = follow.update(protocol, at);
      if (follow.pendingReward) {
        protocol.recorder.develop(follow.phrase);
        follow.pendingReward = false;
      }
    },

    /** The lens left: the overlays close and the tutor, the follow and any replay stop. */
    leave() {
      state.codexOpen = false;
      state.ghostOn = false;
      tutor.stop();
      follow.stop();
      protocol.recorder.stopReplay();
    },

    /** STANDBY: the filed marks and the trace go, the presence is reset; phrases and sound stay. */
    clearTrace() {
      protocol.marks.length = 0;
      protocol.recorder.clearTrace();
      protocol.resetPresence();
    },

    enterStation(index, cause) {
      state.codexOpen = false;
      tutor.stop();
      follow.stop();
      protocol.recorder.stopReplay();
      protocol.enterStation(index, cause);
      return ACT.SENSOR;
    },

    /** The first of the back steps that applies. */
    back(fullscreen) {
      if (state.codexOpen) { state.codexOpen = false; return ACT.NONE; }
      if (tutor.active) { tutor.stop(); return ACT.NONE; }
      if (protocol.recorder.isReplaying) { protocol.recorder.stopReplay(); return ACT.NONE; }
      if (follow.active || follow.verdict) { follow.stop(); return ACT.NONE; }
      if (state.ghostOn) { state.ghostOn = false; protocol.recorder.stopReplay(); return ACT.NONE; }
      if (fullscreen) return ACT.LEAVE_FULLSCREEN;
      if (protocol.phase === 'playing') protocol.releaseHome();
      return ACT.NONE;
    },

    key(event, fullscreen) {
      const index = handStationShortcutIndex(event);
      if (index >= 0) return state.enterStation(index, 'SHORTCUT');
      if (event && (event.key === 'Escape' || event.code === 'Escape')) {
        if (!crumbHasBack(protocol, state.flags(fullscreen))) return ACT.PASS;
        return state.back(fullscreen);
      }
      return ACT.PASS;
    },

    /** A press at (x, y) of a w × h aperture, tested in the order the aperture stacks its targets. */
    press(x, y, w, h, fullscreen) {
      const rec = protocol.recorder;
      // The button is there only where the onset is drawn: not under the codex or the tutor.
      const diagShown = isFailedStatus(state.status) && !state.codexOpen && !tutor.active;
      if (diagShown && inRect(diagButtonRect(w, h, protocol.phase === 'playing', state.footLift), x, y)) return ACT.COPY;
      if (crumbHasBack(protocol, state.flags(fullscreen)) && inRect(breadcrumbRect(w), x, y)) return state.back(fullscreen);
      const home = homeMarkAt(w, h);
      if (protocol.phase === 'playing' && Math.hypot(x - home.x, y - home.y) <= HOME_REACH) { protocol.releaseHome(); return ACT.NONE; }
      const phrase = rec.lastPhrase;
      // The GHOST buttons are drawn (and hit) only when neither the codex nor the tutor plate covers them.
      const buttons = state.ghostOn && !state.codexOpen && !tutor.active;
      if (buttons && phrase && inRect(replayButtonRect(w, h, protocol.phase === 'playing'), x, y)) {
        follow.stop();
        if (rec.isReplaying) rec.stopReplay(); else rec.startReplay(phrase, seconds());
        return ACT.NONE;
      }
      if (buttons && phrase && inRect(followButtonRect(w, h, protocol.phase === 'playing'), x, y)) {
        rec.stopReplay();
        if (follow.active) { follow.stop(); return ACT.NONE; }
        follow.start(phrase, seconds());
        return ACT.SENSOR;
      }
      if (buttons && rec.trace.length >= 2 && inRect(clearTraceButtonRect(w, h, protocol.phase === 'playing'), x, y)) {
        rec.clearTrace();
        rec.markSegment(protocol.now);
        protocol.intention = 'TRACE CLEARED';
        protocol.phrase = 'INSCRIBED PHRASES AND MARKS REMAIN';
        return ACT.NONE;
      }
      if (inRect(ghostButtonRect(w), x, y)) {
        state.ghostOn = !state.ghostOn;
        if (!state.ghostOn) { rec.stopReplay(); return ACT.NONE; }
        state.codexOpen = false;
        return ACT.SENSOR;
      }
      if (inRect(fullButtonRect(w), x, y)) return ACT.FULLSCREEN;
      if (inRect(tutorButtonRect(w), x, y)) {
        tutor.toggle(seconds());
        if (!tutor.active) return ACT.NONE;
        state.codexOpen = false;
        return ACT.SENSOR;
      }
      if (inRect(codexButtonRect(w), x, y)) {
        state.codexOpen = !state.codexOpen;
        state.codexPage = 0;
        return ACT.NONE;
      }
      if (state.codexOpen) {
        // A plate too tall for the aperture shows a page at a time: a tap on it turns the page.
        const plate = codexLayout(w, h);
        if (plate.pages.length > 1 && inRect(plate.rect, x, y)) state.codexPage = (state.codexPage + 1) % plate.pages.length;
        else state.codexOpen = false;
        return ACT.NONE;
      }
      if (protocol.phase !== 'playing') {
        const at = handStationAtPoint(x, y, w, h);
        if (at >= 0) return state.enterStation(at, 'DIRECT');
      } else if (!tutor.active) {
        // The strip is not drawn under the tutor, so it takes no taps there either.
        const box = handStationStripHit(x, y, w, h, state.footLift);
        if (box >= 0) return state.enterStation(box, 'DIRECT');
      }
      return ACT.SENSOR;
    },
  };
  return state;
}
