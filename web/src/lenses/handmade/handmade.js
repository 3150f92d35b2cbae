// L·13 HANDMADE: the field played with bare hands in front of the camera. The lens owns the
// camera and the hand-landmark kit only while it is active and the operator has asked for
// them; it senses at most 30 frames per second into the hand grammar, draws the hands one
// camera frame behind, and records a staged start-up diagnosis that can be copied. The camera
// image is never drawn and never leaves the page.
import { handProtocol, STATIONS } from '../../hands/hand-protocol.js';
import { HandTutor } from '../../hands/hand-tutor.js';
import { HandFollow } from '../../hands/hand-follow.js';
import { HandTrackingClock, formatHandTrackingMetrics, handObservationEnabled } from '../../hands/hand-tracking-clock.js';
import { HandLandmarkInterpolator } from '../../hands/hand-landmark-interpolator.js';
import { handDiagnostics } from '../../hands/hand-diagnostics.js';
import { handStationShortcutIndex, handStationAtPoint, handStationStripHit } from '../../hands/hand-navigation.js';
import {
  renderHandmade, isFailedStatus, inRect, crumbHasBack, codexButtonRect, tutorButtonRect, fullButtonRect,
  ghostButtonRect, replayButtonRect, followButtonRect, clearTraceButtonRect, diagButtonRect, breadcrumbRect, codexLayout,
} from './handmade-visuals.js';
import { createHandInference, pageInference } from './inference.js';
import { cameraMissing } from '../../util/camera-devices.js';

export { handProtocol };
export const handTutor = new HandTutor();
export const handFollow = new HandFollow();

export const MAX_INFERENCE_FAILURES = 30;
// WebKit calls no frame callback for a video outside the document (and stops calling them on
// macOS): with none this long after the start, a chain of timers senses instead.
export const FRAME_CALLBACK_WAIT_MS = 600;
const METADATA_TIMEOUT_MS = 8000;
const METADATA_POLL_MS = 50;

export const DETAILS = Object.freeze({
  IDLE: 'PRESS INSIDE THE APERTURE TO OPEN THE LOCAL HAND SENSOR',
  UNAVAILABLE: 'THIS BROWSER DOES NOT EXPOSE AN ON-DEVICE CAMERA',
  NO_CAMERA: 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY',
  CALIBRATING: 'LOADING HAND GRAMMAR V2 - CAMERA REMAINS LOCAL',
  OBSERVING: 'ONE OBJECT MOVES - PITCH ONLY IN NODES - FIST HOLDS',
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

const STAGE_ENTRY = {
  camera: 'CAMERA STREAM OPEN', 'no-camera': 'CAMERA STREAM OPEN', track: 'CAMERA TRACK READY', 'video-metadata': 'VIDEO METADATA READY',
  'video-play': 'VIDEO PLAYING', module: 'MEDIAPIPE MODULE IMPORTED', runtime: 'WASM RESOLVER READY',
  model: 'MODEL FETCHED', engine: 'HAND ENGINE READY',
};

class StageError extends Error {
  constructor(stage, error, name, message) {
    super(message || (error && error.message) || String(error));
    this.stage = stage;
    this.name = name || (error && error.name) || 'Error';
    this.original = error;
  }
}

const isMacText = (text) => /mac|iphone|ipad|ipod/i.test(String(text || ''));

function defaultEnv() {
  const g = globalThis;
  return {
    doc: g.document || null,
    win: g.window || null,
    nav: g.navigator || null,
    now: () => g.performance.now(),
    setTimeout: (fn, ms) => g.setTimeout(fn, ms),
    clearTimeout: (id) => g.clearTimeout(id),
    console: g.console,
    search: () => (g.location ? g.location.search : ''),
  };
}

/**
 * A HANDMADE lens over its grammar, tutor, follow, inference and page environment. `kit` runs
 * the given landmark kit on the page's thread instead of the default inference.
 */
export function createHandmadeLens({
  protocol = handProtocol, tutor = handTutor, follow = handFollow, diagnostics = handDiagnostics,
  env = defaultEnv(), kit = null, inference = null,
} = {}) {
  const platformText = env.nav ? `${env.nav.platform || ''} ${env.nav.userAgent || ''}` : '';
  const mac = isMacText(platformText);
  const sensor = inference || (kit ? pageInference(kit) : createHandInference({ platformText }));
  const clock = new HandTrackingClock({ maxFps: 30 });
  const presentation = new HandLandmarkInterpolator({ delayMs: 1000 / 30 });
  let video = null;
  let stream = null;
  let handle = null;
  let watchdog = null;
  let mode = null;
  let run = 0;
  let busy = false;
  let request = 0;
  let failures = 0;
  let firstFrame = false;
  let firstInference = false;
  let handSeen = false;
  let listening = false;

  const lens = {
    id: 'L·13',
    name: 'HANDMADE',
    measure: 'hands play the field continuously - stations shape one thing at a time',
    provenance: 'measurement',
    active: false,
    status: 'IDLE',
    detail: DETAILS.IDLE,
    aspect: 1,
    observePerformance: false,
    codexOpen: false,
    codexPage: 0,
    ghostOn: false,
    get sensingMode() { return mode; },
    /** Where the inference runs: "worker", "page", or null before the first start. */
    get sensingThread() { return sensor.thread; },
    get instrumentContext() {
      return protocol.phase === 'playing' && protocol.station ? protocol.station.id : null;
    },
    get trackingPerformance() { return clock.snapshot(env.now()); },

    bind(audio, onChange) { protocol.bind(audio, onChange); },

    init() {
      lens.observePerformance = handObservationEnabled(env.search());
      if (listening) return;
      listening = true;
      const { doc, win } = env;
      if (doc && win) {
        // Full screen changes the aperture's size: the page re-measures on resize.
        doc.addEventListener('fullscreenchange', () => win.dispatchEvent(new win.Event('resize')));
        // The camera closes whenever the page is hidden or goes away, not only when the lens is
        // left, and the hands it last saw go with it.
        doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') leaveSensor(); });
        win.addEventListener('pagehide', () => leaveSensor());
      }
    },

    render(ctx, w, h, state) {
      const now = env.now();
      lens.aspect = w / Math.max(1, h);
      clock.noteRender(now);
      const hands = presentation.sample(now);
      const detail = lens.observePerformance ? formatHandTrackingMetrics(clock.snapshot(now)) : lens.detail;
      const seconds = now / 1000;
      tutor.update(protocol, seconds);
      const replayFrame = protocol.driveReplay(seconds);
      const followFrame = follow.update(protocol, seconds);
      if (follow.pendingReward) {
        protocol.recorder.develop(follow.phrase);
        follow.pendingReward = false;
      }
      renderHandmade(ctx, w, h, state, protocol, lens.status, detail, {
        codexOpen: lens.codexOpen, codexPage: lens.codexPage, tutor, fullscreen: isFullscreen(), ghostOn: lens.ghostOn,
        replayFrame, followFrame, presentationHands: hands,
      });
    },

    deactivate() {
      leaveSensor();
      lens.codexOpen = false;
      lens.ghostOn = false;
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

    onPointer(type, x, y, w, h) {
      if (type !== 'down') return true;
      pressAt(x, y, w, h);
      return true;
    },

    onKey(event) {
      const index = handStationShortcutIndex(event);
      if (index >= 0) {
        enterStation(index, 'SHORTCUT');
        return true;
      }
      if (event && (event.key === 'Escape' || event.code === 'Escape')) {
        if (!crumbHasBack(protocol, uiFlags())) return false;
        backStep();
        return true;
      }
      return false;
    },

    activate,
    copyDiagnostic,
  };

  function isFullscreen() {
    return Boolean(env.doc && env.doc.fullscreenElement);
  }
  function uiFlags() {
    return { codexOpen: lens.codexOpen, tutor, fullscreen: isFullscreen(), ghostOn: lens.ghostOn };
  }
  const nowSeconds = () => env.now() / 1000;

  function setStatus(status, detail) {
    lens.status = status;
    lens.detail = detail;
  }

  // ---- camera and sensing ----

  function stopStream() {
    if (stream) {
      for (const track of stream.getTracks ? stream.getTracks() : []) {
        try { track.stop(); } catch {}
      }
    }
    stream = null;
    if (video) {
      try { video.srcObject = null; } catch {}
    }
  }

  function cancelFrames() {
    if (handle !== null) {
      if (mode === 'video' && video && typeof video.cancelVideoFrameCallback === 'function') video.cancelVideoFrameCallback(handle);
      else if (mode === 'timer') env.clearTimeout(handle);
    }
    if (watchdog !== null) env.clearTimeout(watchdog);
    handle = null;
    watchdog = null;
  }

  function stopSensing() {
    cancelFrames();
    mode = null;
    run += 1; // a result still on its way belongs to a loop that has ended
    busy = false;
    presentation.reset();
  }

  // The sensor off and the camera closed; the overlays and the grammar stay as they are.
  function closeSensor() {
    request += 1;
    lens.active = false;
    stopSensing();
    stopStream();
    setStatus('IDLE', DETAILS.IDLE);
  }

  // The sensor off with nobody in view: no hand is left on screen or in the grammar.
  function leaveSensor() {
    closeSensor();
    protocol.resetPresence();
  }

  function failCurrent(id, stage, error) {
    if (id !== request) return;
    lens.active = false;
    stopSensing();
    stopStream();
    const [status, detail] = failureStatus(stage, error);
    setStatus(status, detail);
  }

  // A late or repeated time stamp loses one frame; only a run of failures stops sensing.
  function settleFailure(error) {
    failures += 1;
    if (failures >= MAX_INFERENCE_FAILURES) {
      diagnostics.fail('INFERENCE FAILED', error, { failures });
      failCurrent(request, 'inference', error);
    }
  }

  // One sampled frame's answer, from the worker or the page. Results come back one at a time
  // and in order, each ingested with the time its frame was sampled.
  function settle(loop, started, at, result, error) {
    if (loop !== run) return;
    busy = false;
    const done = env.now();
    clock.noteInference(result && Number.isFinite(result.ms) ? result.ms : done - started, done);
    if (error) { settleFailure(error); return; }
    const landmarks = (result && result.landmarks) || [];
    if (!firstInference) {
      firstInference = true;
      diagnostics.note('FIRST INFERENCE COMPLETED', { thread: sensor.thread });
    }
    if (!handSeen && landmarks.length) {
      handSeen = true;
      diagnostics.note('HAND DETECTED', { hands: landmarks.length, view: result.view });
    }
    try {
      protocol.ingest(landmarks, at, lens.aspect);
      presentation.push(protocol.hands, done);
      failures = 0;
    } catch (failure) {
      settleFailure(failure);
    }
  }

  function sense(now, videoTime) {
    if (!lens.active || !sensor.ready || !video || !(video.readyState >= 2)) return;
    if (!firstFrame) {
      firstFrame = true;
      diagnostics.note('FIRST FRAME RECEIVED', { w: video.videoWidth, h: video.videoHeight });
    }
    // One inference at a time: a frame that comes while one runs is skipped, never queued.
    if (busy || !clock.shouldSample(now, videoTime)) return;
    busy = true;
    const loop = run;
    const started = env.now();
    let answer;
    try {
      answer = sensor.detect(video, now);
    } catch (error) {
      settle(loop, started, now, null, error);
      return;
    }
    if (answer && typeof answer.then === 'function') {
      answer.then((result) => settle(loop, started, now, result, null), (error) => settle(loop, started, now, null, error));
    } else settle(loop, started, now, answer, null);
  }

  function senseByTimer(id) {
    mode = 'timer';
    const tick = () => {
      if (!lens.active || id !== request) return;
      sense(env.now(), video.currentTime);
      if (lens.active && id === request) handle = env.setTimeout(tick, clock.minIntervalMs);
    };
    handle = env.setTimeout(tick, 0);
  }

  function startSensing() {
    stopSensing();
    clock.reset();
    firstFrame = false;
    firstInference = false;
    handSeen = false;
    failures = 0;
    const id = request;
    // Frame callbacks hand over only the newest frame, and a frame that comes while an
    // inference runs is skipped, so no frame waits in a queue.
    if (!mac && typeof video.requestVideoFrameCallback === 'function') {
      mode = 'video';
      let called = false;
      const step = (now, meta) => {
        called = true;
        if (!lens.active || id !== request) return;
        handle = video.requestVideoFrameCallback(step);
        sense(now, meta && Number.isFinite(meta.mediaTime) ? meta.mediaTime : video.currentTime);
      };
      handle = video.requestVideoFrameCallback(step);
      watchdog = env.setTimeout(() => {
        watchdog = null;
        if (called || !lens.active || id !== request) return;
        cancelFrames();
        senseByTimer(id);
        diagnostics.note('FRAME CALLBACKS SILENT', { after: FRAME_CALLBACK_WAIT_MS, mode });
      }, FRAME_CALLBACK_WAIT_MS);
    } else senseByTimer(id);
    return mode;
  }

  function waitForPicture(v) {
    if (v.videoWidth > 0 && v.videoHeight > 0) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const started = env.now();
      let timer = null;
      const done = (error) => {
        env.clearTimeout(timer);
        v.removeEventListener('loadedmetadata', check);
        v.removeEventListener('error', onError);
        if (error) reject(error); else resolve();
      };
      const check = () => {
        if (v.videoWidth > 0 && v.videoHeight > 0) { done(); return; }
        if (env.now() - started >= METADATA_TIMEOUT_MS) {
          done(new StageError('video-metadata', null, 'MetadataTimeout',
            `no video dimensions after ${METADATA_TIMEOUT_MS}ms (readyState=${v.readyState})`));
          return;
        }
        timer = env.setTimeout(check, METADATA_POLL_MS);
      };
      const onError = () => done(new StageError('video-metadata', null, 'VideoElementError', 'the video element reported an error'));
      v.addEventListener('loadedmetadata', check);
      v.addEventListener('error', onError);
      timer = env.setTimeout(check, METADATA_POLL_MS);
    });
  }

  async function activate() {
    if (lens.active || lens.status === 'CALIBRATING') return;
    request += 1;
    const id = request;
    const current = () => id === request;
    diagnostics.begin();
    diagnostics.note('ACTIVATION REQUESTED');
    const media = env.nav && env.nav.mediaDevices;
    if (!media || typeof media.getUserMedia !== 'function') {
      diagnostics.fail('MEDIA DEVICES AVAILABLE', new StageError('none', null, 'Unavailable', 'navigator.mediaDevices.getUserMedia is not exposed'));
      setStatus('UNAVAILABLE', DETAILS.UNAVAILABLE);
      return;
    }
    diagnostics.note('MEDIA DEVICES AVAILABLE');
    setStatus('CALIBRATING', DETAILS.CALIBRATING);
    let opened = null;
    let stage = 'camera';
    try {
      diagnostics.note('CAMERA REQUEST STARTED');
      try {
        opened = await media.getUserMedia({ video: { facingMode: 'user', width: { ideal: 640 }, height: { ideal: 480 }, frameRate: { ideal: 30 } }, audio: false });
      } catch (error) {
        // WebKitGTK names a machine without a camera OverconstrainedError: the device list tells.
        if (await cameraMissing(error, media)) {
          if (current()) diagnostics.note('CAMERA DEVICES LISTED', { videoinputs: 0 });
          throw new StageError('no-camera', error);
        }
        throw new StageError('camera', error);
      }
      if (!current()) {
        for (const t of opened.getTracks()) t.stop();
        return;
      }
      stream = opened;
      diagnostics.note('CAMERA STREAM OPEN');
      stage = 'track';
      const track = opened.getVideoTracks()[0];
      if (!track || track.readyState !== 'live') {
        throw new StageError('track', null, 'TrackNotLive', `video track readyState=${track ? track.readyState : 'missing'}`);
      }
      diagnostics.note('CAMERA TRACK READY', { readyState: track.readyState, muted: track.muted });
      track.addEventListener('ended', () => {
        if (!current() || !lens.active) return;
        diagnostics.fail('CAMERA TRACK ENDED', new StageError('track-ended', null, 'TrackEnded', 'the camera track ended while the sensor was open'));
        failCurrent(id, 'track-ended');
      });
      stage = 'video-metadata';
      if (!video) {
        video = env.doc.createElement('video');
        video.playsInline = true;
        video.muted = true;
        video.autoplay = true;
        diagnostics.note('VIDEO ELEMENT CREATED');
      }
      video.srcObject = opened;
      diagnostics.note('VIDEO STREAM ATTACHED');
      try {
        await waitForPicture(video);
      } catch (error) {
        throw error instanceof StageError ? error : new StageError('video-metadata', error);
      }
      if (!current()) { if (stream === opened) stopStream(); else for (const t of opened.getTracks()) t.stop(); return; }
      diagnostics.note('VIDEO METADATA READY', { w: video.videoWidth, h: video.videoHeight });
      stage = 'video-play';
      try {
        await video.play();
      } catch (error) {
        throw new StageError('video-play', error);
      }
      if (!current()) { for (const t of opened.getTracks()) t.stop(); return; }
      diagnostics.note('VIDEO PLAYING');
      stage = 'kit';
      await sensor.start((name, details) => diagnostics.note(name, details));
      if (!current()) { for (const t of opened.getTracks()) t.stop(); return; }
      lens.active = true;
      const how = startSensing();
      diagnostics.note('FRAME LOOP STARTED', { mode: how });
      diagnostics.note('OBSERVING');
      setStatus('OBSERVING', DETAILS.OBSERVING);
    } catch (error) {
      if (opened && !current()) {
        for (const t of opened.getTracks()) t.stop();
        return;
      }
      const failedStage = error && error.stage ? error.stage : stage;
      const original = error instanceof StageError && error.original ? error.original : error;
      const named = error instanceof StageError && !error.original ? error : original;
      if (STAGE_ENTRY[failedStage]) diagnostics.fail(STAGE_ENTRY[failedStage], named);
      else diagnostics.fail('ACTIVATION', named);
      if (opened && stream !== opened) for (const t of opened.getTracks()) t.stop();
      failCurrent(id, failedStage, named);
    }
  }

  async function copyDiagnostic() {
    const report = diagnostics.report({ status: lens.status });
    try {
      const clip = env.nav && env.nav.clipboard;
      if (!clip || typeof clip.writeText !== 'function') throw new Error('no clipboard');
      await clip.writeText(report);
      lens.detail = DETAILS.COPIED;
    } catch {
      env.console.log(report);
      lens.detail = DETAILS.CLIPBOARD_REFUSED;
    }
  }

  // ---- taps, keys and the back step ----

  function ensureSensor() {
    if (!lens.active) activate();
  }

  function enterStation(index, cause) {
    lens.codexOpen = false;
    tutor.stop();
    follow.stop();
    protocol.recorder.stopReplay();
    protocol.enterStation(index, cause);
    ensureSensor();
  }

  function backStep() {
    if (lens.codexOpen) { lens.codexOpen = false; return; }
    if (tutor.active) { tutor.stop(); return; }
    if (protocol.recorder.isReplaying) { protocol.recorder.stopReplay(); return; }
    if (follow.active || follow.verdict) { follow.stop(); return; }
    if (lens.ghostOn) { lens.ghostOn = false; protocol.recorder.stopReplay(); return; }
    if (isFullscreen()) { try { env.doc.exitFullscreen().catch(() => {}); } catch {} return; }
    if (protocol.phase === 'playing') protocol.releaseHome();
  }

  function toggleFullscreen() {
    const { doc } = env;
    if (!doc) return;
    try {
      if (doc.fullscreenElement) doc.exitFullscreen().catch(() => {});
      else {
        const frame = doc.getElementById('aperture-frame');
        if (frame && frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
      }
    } catch {}
  }

  function pressAt(x, y, w, h) {
    const rec = protocol.recorder;
    const ui = uiFlags();
    // The button is there only where the onset is drawn: not under the codex or the tutor.
    const diagShown = isFailedStatus(lens.status) && !lens.codexOpen && !tutor.active;
    if (diagShown && inRect(diagButtonRect(w, h, protocol.phase === 'playing'), x, y)) { copyDiagnostic(); return; }
    if (crumbHasBack(protocol, ui) && inRect(breadcrumbRect(), x, y)) { backStep(); return; }
    if (protocol.phase === 'playing' && Math.hypot(x - 0.085 * w, y - 0.105 * h) <= 30) { protocol.releaseHome(); return; }
    const phrase = rec.lastPhrase;
    // The GHOST buttons are drawn (and hit) only when neither the codex nor the tutor plate covers them.
    const buttons = lens.ghostOn && !lens.codexOpen && !tutor.active;
    if (buttons && phrase && inRect(replayButtonRect(w), x, y)) {
      follow.stop();
      if (rec.isReplaying) rec.stopReplay(); else rec.startReplay(phrase, nowSeconds());
      return;
    }
    if (buttons && phrase && inRect(followButtonRect(w), x, y)) {
      rec.stopReplay();
      if (follow.active) follow.stop();
      else {
        follow.start(phrase, nowSeconds());
        ensureSensor();
      }
      return;
    }
    if (buttons && rec.trace.length >= 2 && inRect(clearTraceButtonRect(w), x, y)) {
      rec.clearTrace();
      rec.markSegment(protocol.now);
      protocol.intention = 'TRACE CLEARED';
      protocol.phrase = 'INSCRIBED PHRASES AND MARKS REMAIN';
      return;
    }
    if (inRect(ghostButtonRect(w), x, y)) {
      lens.ghostOn = !lens.ghostOn;
      if (lens.ghostOn) {
        lens.codexOpen = false;
        ensureSensor();
      } else rec.stopReplay();
      return;
    }
    if (inRect(fullButtonRect(w), x, y)) { toggleFullscreen(); return; }
    if (inRect(tutorButtonRect(w), x, y)) {
      tutor.toggle(nowSeconds());
      if (tutor.active) {
        lens.codexOpen = false;
        ensureSensor();
      }
      return;
    }
    if (inRect(codexButtonRect(w), x, y)) {
      lens.codexOpen = !lens.codexOpen;
      lens.codexPage = 0;
      return;
    }
    if (lens.codexOpen) {
      // A plate too tall for the aperture shows a page at a time: a tap on it turns the page.
      const plate = codexLayout(w, h);
      if (plate.pages.length > 1 && inRect(plate.rect, x, y)) lens.codexPage = (lens.codexPage + 1) % plate.pages.length;
      else lens.codexOpen = false;
      return;
    }
    if (protocol.phase !== 'playing') {
      const at = handStationAtPoint(x, y, w, h);
      if (at >= 0) { enterStation(at, 'DIRECT'); return; }
    } else if (!tutor.active) {
      // The strip is not drawn under the tutor, so it takes no taps there either.
      const box = handStationStripHit(x, y, w, h);
      if (box >= 0) { enterStation(box, 'DIRECT'); return; }
    }
    ensureSensor();
  }

  return lens;
}

export const HANDMADE = createHandmadeLens();
export const STATION_IDS = Object.freeze(STATIONS.map((s) => s.id));
