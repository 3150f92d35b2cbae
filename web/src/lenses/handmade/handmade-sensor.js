// The HANDMADE sensor: the camera opened in named stages, one video element never attached to
// the page, and a sensing loop of at most 30 frames per second into the hand grammar, each
// answer kept one camera frame behind for drawing. Every activation supersedes the one before;
// each stage notes itself in the diagnosis and a failed one sets the state's status and detail.
import { HandTrackingClock } from '../../hands/hand-tracking-clock.js';
import { HandLandmarkInterpolator } from '../../hands/hand-landmark-interpolator.js';
import { cameraMissing } from '../../util/camera-devices.js';
import { DETAILS, failureStatus } from './handmade-state.js';

export const MAX_INFERENCE_FAILURES = 30;
// WebKit calls no frame callback for a video outside the document (and stops calling them on
// macOS): with none this long after the start, a chain of timers senses instead.
export const FRAME_CALLBACK_WAIT_MS = 600;
// An inference that has not answered this long is no live hand: the lens says it is waiting.
export const ANSWER_WAIT_MS = 1000;
const METADATA_TIMEOUT_MS = 8000;
const METADATA_POLL_MS = 50;

const STAGE_ENTRY = {
  camera: 'CAMERA STREAM OPEN', 'no-camera': 'CAMERA STREAM OPEN', track: 'CAMERA TRACK READY', 'video-metadata': 'VIDEO METADATA READY',
  'video-play': 'VIDEO PLAYING', module: 'MEDIAPIPE MODULE IMPORTED', runtime: 'WASM RESOLVER READY',
  model: 'MODEL FETCHED', engine: 'HAND ENGINE READY', inference: 'INFERENCE FAILED',
};

class StageError extends Error {
  constructor(stage, error, name, message) {
    super(message || (error && error.message) || String(error));
    this.stage = stage;
    this.name = name || (error && error.name) || 'Error';
    this.original = error;
  }
}

/**
 * The sensor over the grammar, the diagnosis, an inference (`thread`, `ready`, `start(note)`,
 * `detect(video, now)`), the page environment (`doc`, `nav`, `now`, `setTimeout`,
 * `clearTimeout`) and the aperture's state. `mac` senses by timers, never by frame callbacks.
 */
export function createHandSensor({ protocol, diagnostics, inference, env, state, mac = false }) {
  const clock = new HandTrackingClock({ maxFps: 30 });
  const presentation = new HandLandmarkInterpolator({ delayMs: 1000 / 30 });
  let active = false;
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
  // Since when the sensor has waited for an answer (a frame out, or the inference restarting), or null.
  let waitingSince = null;
  let waiting = false;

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
    waitingSince = null;
    waiting = false;
    presentation.reset();
  }

  // The sensor off and the camera closed; the overlays and the grammar stay as they are.
  function close() {
    request += 1;
    active = false;
    stopSensing();
    stopStream();
    state.setStatus('IDLE', DETAILS.IDLE);
  }

  // The sensor off with nobody in view: no hand is left on screen or in the grammar.
  function leave() {
    close();
    protocol.resetPresence();
  }

  function failCurrent(id, stage, error) {
    if (id !== request) return;
    active = false;
    stopSensing();
    stopStream();
    const [status, detail] = failureStatus(stage, error);
    state.setStatus(status, detail);
  }

  // Sensing given up: no hand stays frozen on screen or held in the grammar.
  function giveUp(error, details) {
    diagnostics.fail('INFERENCE FAILED', error, details);
    failCurrent(request, 'inference', error);
    protocol.resetPresence();
  }

  // A late or repeated time stamp loses one frame; only a run of failures stops sensing.
  function settleFailure(error) {
    failures += 1;
    if (failures >= MAX_INFERENCE_FAILURES) giveUp(error, { failures });
  }

  // One sampled frame's answer, from the worker or the page. Results come back one at a time
  // and in order, each ingested with the time its frame was sampled.
  function settle(loop, started, at, result, error) {
    if (loop !== run) return;
    busy = false;
    waitingSince = null;
    if (waiting) {
      waiting = false;
      state.setStatus('OBSERVING', DETAILS.OBSERVING);
    }
    const done = env.now();
    clock.noteInference(result && Number.isFinite(result.ms) ? result.ms : done - started, done);
    if (error) { settleFailure(error); return; }
    const landmarks = (result && result.landmarks) || [];
    if (!firstInference) {
      firstInference = true;
      diagnostics.note('FIRST INFERENCE COMPLETED', { thread: inference.thread, delegate: inference.delegate });
    }
    if (!handSeen && landmarks.length) {
      handSeen = true;
      diagnostics.note('HAND DETECTED', { hands: landmarks.length, view: result.view });
    }
    try {
      protocol.ingest(landmarks, at, state.aspect);
      presentation.push(protocol.hands, done);
      failures = 0;
    } catch (failure) {
      settleFailure(failure);
    }
  }

  function sense(now, videoTime) {
    if (!active || !video) return;
    // The inference lost for good (its worker died past its restarts) fails at once; one
    // being restarted is waited for.
    if (inference.failure) { giveUp(inference.failure); return; }
    if (!inference.ready) { wait(now); return; }
    if (!(video.readyState >= 2)) return;
    if (!firstFrame) {
      firstFrame = true;
      diagnostics.note('FIRST FRAME RECEIVED', { w: video.videoWidth, h: video.videoHeight });
    }
    // One inference at a time: a frame that comes while one runs is skipped, never queued.
    if (busy) { wait(now); return; }
    if (!clock.shouldSample(now, videoTime)) return;
    busy = true;
    waitingSince = now;
    const loop = run;
    const started = env.now();
    let answer;
    try {
      answer = inference.detect(video, now);
    } catch (error) {
      settle(loop, started, now, null, error);
      return;
    }
    if (answer && typeof answer.then === 'function') {
      answer.then((result) => settle(loop, started, now, result, null), (error) => settle(loop, started, now, null, error));
    } else settle(loop, started, now, answer, null);
  }

  // No answer for a second (a worker busy in a loop, closed, or being restarted): the hand last
  // read is no longer shown or held, and the lens says what it waits for.
  function wait(now) {
    if (waitingSince === null) { waitingSince = now; return; }
    if (waiting || now - waitingSince < ANSWER_WAIT_MS) return;
    waiting = true;
    diagnostics.note('HAND ENGINE WAITING', { after: Math.round(now - waitingSince) });
    state.setStatus('WAITING', DETAILS.WAITING);
    protocol.resetPresence();
    presentation.reset();
  }

  function senseByTimer(id) {
    mode = 'timer';
    const tick = () => {
      if (!active || id !== request) return;
      sense(env.now(), video.currentTime);
      if (active && id === request) handle = env.setTimeout(tick, clock.minIntervalMs);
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
        if (!active || id !== request) return;
        handle = video.requestVideoFrameCallback(step);
        sense(now, meta && Number.isFinite(meta.mediaTime) ? meta.mediaTime : video.currentTime);
      };
      handle = video.requestVideoFrameCallback(step);
      watchdog = env.setTimeout(() => {
        watchdog = null;
        if (called || !active || id !== request) return;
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
    if (active || state.status === 'CALIBRATING') return;
    request += 1;
    const id = request;
    const current = () => id === request;
    diagnostics.begin();
    diagnostics.note('ACTIVATION REQUESTED');
    const media = env.nav && env.nav.mediaDevices;
    if (!media || typeof media.getUserMedia !== 'function') {
      diagnostics.fail('MEDIA DEVICES AVAILABLE', new StageError('none', null, 'Unavailable', 'navigator.mediaDevices.getUserMedia is not exposed'));
      state.setStatus('UNAVAILABLE', DETAILS.UNAVAILABLE);
      return;
    }
    diagnostics.note('MEDIA DEVICES AVAILABLE');
    state.setStatus('CALIBRATING', DETAILS.CALIBRATING);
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
        if (!current() || !active) return;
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
      await inference.start((name, details) => diagnostics.note(name, details));
      if (!current()) { for (const t of opened.getTracks()) t.stop(); return; }
      active = true;
      const how = startSensing();
      diagnostics.note('FRAME LOOP STARTED', { mode: how });
      diagnostics.note('OBSERVING');
      state.setStatus('OBSERVING', DETAILS.OBSERVING);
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

  return {
    get active() { return active; },
    /** "video", "timer", or null while not sensing. */
    get mode() { return mode; },
    /** Where the inference runs: "worker", "page", or null before the first start. */
    get thread() { return inference.thread; },
    /** The kit's delegate, "GPU" or "CPU", once it has started. */
    get delegate() { return inference.delegate || null; },
    clock,
    presentation,
    activate,
    leave,
  };
}
