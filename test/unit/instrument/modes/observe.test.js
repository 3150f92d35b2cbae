import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { veilToCutoff, cutoffToVeil, versionText, mountObserve } from '../../../../web/src/instrument/modes/observe.js';

test('VEIL maps to the cutoff on a log scale and back', () => {
  for (const [v, hz] of [[0, 500], [60, 1991], [100, 5000], [50, 1581]]) assert.equal(veilToCutoff(v), hz, String(v));
  for (const [hz, v] of [[300, 0], [500, 0], [1991, 60], [5000, 100], [9000, 100], [Number.NaN, 0]]) assert.equal(cutoffToVeil(hz), v, String(hz));
});

test('a sealed version from a token is shown as short text or "?"', () => {
  const cases = [['2.3.0', '2.3.0'], [3, '3'], [undefined, '?'], [null, '?'], ['', '?'], [{ toString: () => 'x' }, '?'], [Number.NaN, '?']];
  for (const [input, want] of cases) assert.equal(versionText(input), want);
  assert.equal(versionText('9'.repeat(200)).length, 65);
});

// The chamber's clock on a page clock and interval the test moves.
function chamber() {
  const { document } = new JSDOM('<body></body>').window;
  let t = 1_700_000_000_000;
  const intervals = new Map();
  let next = 1;
  const win = {
    innerHeight: 800,
    setInterval: (fn) => { intervals.set(next, fn); return next++; },
    clearInterval: (id) => { intervals.delete(id); },
    setTimeout: () => 0,
    requestAnimationFrame: () => 0,
  };
  const audio = { engaged: false, cutoff: 1991 };
  const observe = mountObserve({
    doc: document, win, bus: { publish() {} }, audio,
    pathway: () => 'create', canMark: () => true, clickEngage() {}, resize() {},
    now: () => t,
  });
  return {
    observe, audio, intervals,
    shown: () => document.getElementById('chamber-clock').textContent,
    tick: (ms) => { t += ms; for (const fn of intervals.values()) fn(); },
  };
}

test('the chamber clock counts from ENGAGE on the page clock and starts again after STANDBY', () => {
  const { observe, audio, intervals, shown, tick } = chamber();
  observe.enterChamber('FIELD');
  assert.equal(intervals.size, 1);
  tick(500);
  assert.equal(shown(), '00:00', 'standing by, the clock rests');
  audio.engaged = true;
  tick(500);
  assert.equal(shown(), '00:00', 'the first tick while engaged starts it');
  for (const [ms, text] of [[999, '00:00'], [1, '00:01'], [64_250, '01:05'], [3_535_000, '60:00']]) {
    tick(ms);
    assert.equal(shown(), text);
  }
  audio.engaged = false;
  tick(500);
  assert.equal(shown(), '00:00');
  audio.engaged = true;
  tick(500);
  tick(2_000);
  assert.equal(shown(), '00:02', 'a new session counts from itself');
  observe.exitChamber();
  assert.equal(intervals.size, 0, 'leaving the chamber stops its clock');
});
