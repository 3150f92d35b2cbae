// The frame loop on a page clock and a display the test moves: the first step counts from the
// start, the session readout counts from ENGAGE, and a drawn frame's work is timed on the clock.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createFrameLoop } from '../../../../web/src/instrument/shell/frame-loop.js';

const READOUTS = ['ro-amp', 'ro-breath', 'ro-phase', 'ro-ratio', 'ro-coherence', 'ro-session'];

function rig({ engaged = false, sessionStart = null, t0 = 1_000 } = {}) {
  const { document } = new JSDOM(READOUTS.map((id) => `<span id="${id}"></span>`).join('')).window;
  let t = t0;
  let frameCb = null;
  const timers = [];
  const win = {
    requestAnimationFrame: (cb) => { frameCb = cb; },
    setTimeout: (cb) => { timers.push(cb); },
  };
  const steps = [];
  const breath = { phase: 'in', value: 0.5, cyclePhase: 0.25, update: (dt) => steps.push(dt) };
  const audio = {
    engaged, amp: 0.1, nodes: null,
    update() {}, setBreath() {}, visualVoices: () => [], coherence: () => ({ ratio: null, coherence: null }),
  };
  const idle = { update() {} };
  const frames = createFrameLoop({
    doc: document, win,
    engines: { audio, breath, suite: idle, arranger: idle, cycle: idle },
    seanceCtl: { update() {}, stateDesk: null },
    aperture: { resize() {}, geo: { DPR: 1 } },
    lensView: { clearFooter() {}, step() {}, render() {}, lens: null, pokes: [] },
    transport: { sessionStart },
    parts: {},
    guard: (_what, fn, arg) => fn(arg),
    now: () => t,
  });
  return {
    frames, steps, document,
    setClock: (ms) => { t = ms; },
    // One display frame stamped `at`, whose work lasts `workMs` on the page clock until painted.
    frame(at, workMs = 0) {
      t = at;
      frameCb(at);
      t += workMs;
      timers.splice(0).forEach((cb) => cb());
    },
  };
}

test('the first step counts from the start on the page clock, capped at 0.05 s', () => {
  for (const [stamp, dt] of [[1_016, 0.016], [1_000, 0], [990, 0], [3_000, 0.05]]) {
    const { frames, steps, frame } = rig({ t0: 1_000 });
    frames.start();
    frame(stamp);
    assert.ok(Math.abs(steps[0] - dt) < 1e-9, `frame at ${stamp}: ${steps[0]} ≠ ${dt}`);
  }
});

test('the session readout counts whole seconds on the page clock from the session start', () => {
  for (const [elapsed, text] of [[0, '00:00'], [59_999, '00:59'], [65_250, '01:05'], [3_600_000, '60:00']]) {
    const { frames, frame, document } = rig({ engaged: true, sessionStart: 5_000 });
    frames.start();
    frame(5_000 + elapsed);
    assert.equal(document.getElementById('ro-session').textContent, text, `${elapsed} ms`);
  }
  const { frames, frame, document } = rig({ engaged: false, sessionStart: 5_000 });
  frames.start();
  frame(70_000);
  assert.equal(document.getElementById('ro-session').textContent, '—', 'no session outside ENGAGE');
});

test('a drawn frame\'s work is timed on the page clock, and work over the budget slows the pace', () => {
  const { frames, frame } = rig({ t0: 0 });
  frames.start();
  for (let i = 1; i <= 40; i++) frame(i * 16, 20);
  // 20 ms of work against a 16 ms display: three quarters of it is 12 ms, so every second frame.
  assert.equal(frames.pace.periodMs, 16);
  assert.equal(frames.pace.every, 2);
  const drawnBefore = frames.frame;
  for (let i = 41; i <= 80; i++) frame(i * 16, 20);
  assert.equal(frames.pace.workMs, 20);
  assert.equal(frames.frame - drawnBefore, 20, 'half of the next 40 frames draw');
  assert.equal(frames.ticks, 80);
});
