// The HANDMADE aperture's state without a page: what each press and key changes, the one act it
// leaves to the page, the order of the back step, and what a frame moves on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../../web/src/hands/hand-protocol.js';
import { HandTutor } from '../../../../web/src/hands/hand-tutor.js';
import { HandFollow } from '../../../../web/src/hands/hand-follow.js';
import { handStationStripRects } from '../../../../web/src/hands/hand-navigation.js';
import { createHandmadeState, failureStatus, ACT } from '../../../../web/src/lenses/handmade/handmade-state.js';
import {
  codexButtonRect, tutorButtonRect, fullButtonRect, ghostButtonRect, replayButtonRect, followButtonRect,
  diagButtonRect, breadcrumbRect,
} from '../../../../web/src/lenses/handmade/handmade-layout.js';

const [W, H] = [800, 600];
const EMPTY = [400, 560]; // no station, tab or button there
const on = (r) => [r.x + 5, r.y + 5];

function setup({ follow = new HandFollow() } = {}) {
  const clock = { t: 10 };
  const protocol = new HandProtocol();
  const tutor = new HandTutor();
  const state = createHandmadeState({ protocol, tutor, follow, seconds: () => clock.t });
  const press = ([x, y], fullscreen = false) => state.press(x, y, W, H, fullscreen);
  return { state, protocol, tutor, follow, clock, press, rec: protocol.recorder };
}

// A phrase of one second, as the recorder files one.
function filePhrase(rec) {
  const point = (t) => ({ t, x: 0.5, y: 0.5, params: {} });
  const phrase = { id: 'ph-1', station: 'home', duration: 1, generations: 1, points: [point(0), point(0.5), point(1)] };
  rec.phrases.unshift(phrase);
  return phrase;
}

test('the tabs toggle their overlays, and only those that need hands ask for the sensor', () => {
  const s = setup();
  assert.equal(s.press(EMPTY), ACT.SENSOR);
  assert.equal(s.press(on(fullButtonRect(W))), ACT.FULLSCREEN);

  assert.equal(s.press(on(codexButtonRect(W))), ACT.NONE);
  assert.equal(s.state.codexOpen, true);
  assert.equal(s.press(on(tutorButtonRect(W))), ACT.SENSOR, 'the tutor starting needs hands');
  assert.deepEqual([s.tutor.active, s.state.codexOpen], [true, false]);
  assert.equal(s.press(on(tutorButtonRect(W))), ACT.NONE);
  assert.equal(s.tutor.active, false);

  s.state.codexOpen = true;
  s.state.codexPage = 2;
  assert.equal(s.press(on(ghostButtonRect(W))), ACT.SENSOR);
  assert.deepEqual([s.state.ghostOn, s.state.codexOpen], [true, false]);
  s.rec.startReplay(filePhrase(s.rec), 0);
  assert.equal(s.press(on(ghostButtonRect(W))), ACT.NONE);
  assert.deepEqual([s.state.ghostOn, s.rec.isReplaying], [false, false], 'GHOST off takes its replay with it');

  // The codex tab opens on its first page; with it open, a tap elsewhere only closes it.
  s.press(on(codexButtonRect(W)));
  assert.equal(s.state.codexPage, 0);
  assert.equal(s.press(EMPTY), ACT.NONE);
  assert.equal(s.state.codexOpen, false);
});

test('a station tap enters it, closing the codex and stopping the tutor, follow and replay; the HOME mark leaves it', () => {
  const s = setup();
  const phrase = filePhrase(s.rec);
  s.tutor.toggle(0);
  s.follow.start(phrase, 0);
  s.rec.startReplay(phrase, 0);
  // At HOME the stations stand in the aperture: the first one's place, tapped.
  assert.equal(s.press([W * 0.25, H * 0.36]), ACT.SENSOR);
  assert.equal(s.protocol.phase, 'playing');
  assert.deepEqual([s.tutor.active, s.follow.active, s.rec.isReplaying], [false, false, false]);
  const box = handStationStripRects(W, H)[3];
  assert.equal(s.press(on(box)), ACT.SENSOR);
  assert.equal(s.protocol.station.id, 'nodes');
  assert.equal(s.press([0.085 * W + 20, 0.105 * H + 20]), ACT.NONE);
  assert.equal(s.protocol.phase, 'home');
});

test('COPY DIAGNOSTIC answers only in a failed state and not under the codex', () => {
  const s = setup();
  const diag = on(diagButtonRect(W, H));
  s.state.setStatus('OBSERVING', 'ONE OBJECT MOVES - PITCH ONLY IN NODES - FIST HOLDS');
  assert.equal(s.press(diag), ACT.SENSOR);
  s.state.setStatus(...failureStatus('model', { name: 'ModelFetchError', message: 'model fetch returned 500' }));
  assert.equal(s.press(diag), ACT.COPY);
  assert.equal(s.state.status, 'MODEL LOAD FAILED', 'copying leaves the status');
  s.state.codexOpen = true;
  assert.equal(s.press(diag), ACT.NONE);
  assert.equal(s.state.codexOpen, false);
});

test('REPLAY and FOLLOW act on the last phrase from the page clock, each stopping the other', () => {
  const s = setup();
  s.state.ghostOn = true;
  const replay = on(replayButtonRect(W));
  const follow = on(followButtonRect(W));
  // Without a phrase the buttons are not there: the press falls through.
  assert.equal(s.press(replay), ACT.SENSOR);
  assert.equal(s.rec.isReplaying, false);
  const phrase = filePhrase(s.rec);
  s.clock.t = 42;
  assert.equal(s.press(replay), ACT.NONE);
  assert.deepEqual(s.rec.replaying, { phrase, startedAt: 42 });
  assert.equal(s.press(follow), ACT.SENSOR, 'following needs hands');
  assert.deepEqual([s.rec.isReplaying, s.follow.active, s.follow.startedAt], [false, true, 42]);
  assert.equal(s.press(replay), ACT.NONE);
  assert.deepEqual([s.follow.active, s.rec.isReplaying], [false, true]);
  assert.equal(s.press(replay), ACT.NONE);
  assert.equal(s.rec.isReplaying, false);
  s.press(follow);
  assert.equal(s.press(follow), ACT.NONE);
  assert.equal(s.follow.active, false);
  // The tutor's plate covers the buttons.
  s.tutor.toggle(0);
  s.press(replay);
  assert.equal(s.rec.isReplaying, false);
});

test('the back step undoes the newest layer first, down to HOME, then lets Escape through', () => {
  const s = setup();
  const phrase = filePhrase(s.rec);
  s.protocol.enterStation(0, 'DIRECT');
  s.state.ghostOn = true;
  s.follow.start(phrase, 0);
  s.rec.startReplay(phrase, 0);
  s.tutor.toggle(0);
  s.state.codexOpen = true;
  const layers = () => [s.state.codexOpen, s.tutor.active, s.rec.isReplaying, s.follow.active, s.state.ghostOn, s.protocol.phase];
  const escape = (fullscreen) => s.state.key({ key: 'Escape', code: 'Escape' }, fullscreen);
  const seen = [];
  for (let i = 0; i < 5; i++) {
    assert.equal(escape(true), ACT.NONE);
    seen.push(layers());
  }
  assert.deepEqual(seen, [
    [false, true, true, true, true, 'playing'],
    [false, false, true, true, true, 'playing'],
    [false, false, false, true, true, 'playing'],
    [false, false, false, false, true, 'playing'],
    [false, false, false, false, false, 'playing'],
  ]);
  assert.equal(escape(true), ACT.LEAVE_FULLSCREEN);
  assert.equal(s.protocol.phase, 'playing');
  // The breadcrumb is the same back step.
  assert.equal(s.press(on(breadcrumbRect())), ACT.NONE);
  assert.equal(s.protocol.phase, 'home');
  assert.equal(escape(false), ACT.PASS);
  assert.equal(s.state.key({ code: 'KeyA', key: 'a' }, false), ACT.PASS);
  assert.equal(s.state.key({ code: 'Digit3', key: '#', shiftKey: true }, false), ACT.SENSOR);
  assert.equal(s.protocol.station.id, 'spectrum');
});

test('a frame moves the replay and the follow on; a traced follow develops its phrase once', () => {
  const s = setup({ follow: new HandFollow({ passMark: 0 }) });
  const phrase = filePhrase(s.rec);
  s.rec.startReplay(phrase, 0);
  s.follow.start(phrase, 0);
  s.state.step(0.5);
  assert.ok(s.state.replayFrame && s.state.followFrame && s.state.followFrame.active);
  s.state.step(1.2);
  assert.equal(s.state.replayFrame, null, 'the replay ended with its phrase');
  assert.equal(s.state.followFrame.verdict, 'traced');
  s.state.step(1.3);
  assert.deepEqual([phrase.generations, s.follow.pendingReward], [2, false]);
});

test('leaving closes the overlays and stops what runs; STANDBY clears marks and trace but keeps phrases', () => {
  const s = setup();
  const phrase = filePhrase(s.rec);
  Object.assign(s.state, { codexOpen: true, ghostOn: true });
  s.tutor.toggle(0);
  s.follow.start(phrase, 0);
  s.rec.startReplay(phrase, 0);
  s.state.leave();
  assert.deepEqual([s.state.codexOpen, s.state.ghostOn, s.tutor.active, s.follow.active, s.rec.isReplaying], [false, false, false, false, false]);
  s.protocol.marks.push({ t: 1 });
  s.rec.trace.push({ t: 0, x: 0.5, y: 0.5 });
  s.state.clearTrace();
  assert.deepEqual([s.protocol.marks.length, s.rec.trace.length, s.rec.phrases.length], [0, 0, 1]);
});

test('a failed stage names its status and detail, an unnamed error as ERROR', () => {
  const cases = [
    ['camera', { name: 'NotAllowedError' }, 'CAMERA CLOSED', 'PERMISSION WAS NOT GIVEN - PRESS TO TRY AGAIN'],
    ['camera', {}, 'CAMERA STREAM FAILED · ERROR', 'THE CAMERA DID NOT OPEN - CLOSE OTHER CAMERA APPS AND RETRY'],
    ['video-play', { name: 'AbortError' }, 'VIDEO START FAILED · ABORTERROR', 'THE PREVIEW COULD NOT START - PRESS TO RETRY'],
    ['video-play', null, 'VIDEO START FAILED · ERROR', 'THE PREVIEW COULD NOT START - PRESS TO RETRY'],
    ['model', { name: 'ModelFetchError', message: 'model fetch returned 404' }, 'MODEL LOAD FAILED', 'MODEL MISSING - THIS BUILD HAS NO HAND MODEL'],
    ['model', { name: 'ModelFetchError', message: 'model fetch returned 4040' }, 'MODEL LOAD FAILED', 'THE HAND MODEL DID NOT LOAD - PRESS TO RETRY'],
    ['no-camera', null, 'UNAVAILABLE', 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY'],
    ['track', null, 'CAMERA TRACK ENDED', 'THE CAMERA STOPPED IMMEDIATELY - PRESS TO RETRY'],
    ['track-ended', null, 'CAMERA TRACK ENDED', 'THE CAMERA WAS TAKEN AWAY - PRESS TO RETRY'],
    ['video-metadata', null, 'VIDEO METADATA FAILED', 'THE CAMERA IMAGE NEVER ARRIVED - PRESS TO RETRY'],
    ['module', null, 'MEDIAPIPE MODULE FAILED', 'THE HAND ENGINE MODULE DID NOT LOAD - PRESS TO RETRY'],
    ['runtime', null, 'WASM INITIALIZATION FAILED', 'THE HAND ENGINE RUNTIME DID NOT START - PRESS TO RETRY'],
    ['engine', null, 'HAND ENGINE FAILED', 'GPU AND CPU BOTH REFUSED - PRESS TO RETRY'],
    ['inference', null, 'INFERENCE FAILED', 'THE HAND ENGINE KEEPS REFUSING FRAMES - PRESS TO RETRY'],
    ['kit', new Error('?'), 'CAMERA CLOSED', 'THE HAND SENSOR COULD NOT START - PRESS TO RETRY'],
  ];
  for (const [stage, error, status, detail] of cases) {
    assert.deepEqual(failureStatus(stage, error), [status, detail], `${stage} ${JSON.stringify(error)}`);
  }
});
