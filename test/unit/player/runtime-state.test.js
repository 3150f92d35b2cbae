import test from 'node:test';
import assert from 'node:assert/strict';
import { createPlayerRuntimeState, pushToEngine } from '../../../web/src/player/runtime-state.js';
import {
  faderValueText, faderAnnouncement, activeBand, beatNote, faderKeyTarget, atmosphereWord,
} from '../../../web/src/player/fader-text.js';

const KESTRINE = { cutoff: 1600, chamber: 0.55, beat: 0, beatMode: 'binaural' };

function settle(state) {
  for (let i = 0; i < 500; i++) if (state.step().settled) return state.values();
  throw new Error('never settled');
}

test('readouts after opening the Kestrine recipe, and VEIL at its extremes', () => {
  const s = createPlayerRuntimeState();
  s.reset(KESTRINE);
  const v = s.values();
  assert.deepEqual([faderValueText('level', v), faderValueText('veil', v), faderValueText('room', v)], ['-1.9 dB', '1.6k Hz', '0.55']);
  assert.equal(faderAnnouncement('level', v), 'LEVEL -1.9 dB · intense');
  s.setTarget('veil', -5);
  assert.equal(Math.round(settle(s).cutoff), 720);
  s.setTarget('veil', 99);
  assert.equal(Math.round(settle(s).cutoff), 2560);
});

test('the cutoff sent is clamped at 8000 Hz; a missing cutoff sends nothing', () => {
  const s = createPlayerRuntimeState();
  s.reset(null);
  assert.deepEqual([faderValueText('veil', s.values()), faderValueText('room', s.values())], ['—', '—'], 'no edition open');
  s.reset({ cutoff: 6000, chamber: 0.5 });
  s.setTarget('veil', 1.6);
  assert.equal(s.snap().cutoff, 8000);
  for (const cutoff of [null, undefined, 'x', '']) {
    s.reset({ cutoff, chamber: null });
    const v = s.values();
    assert.deepEqual([v.cutoff, v.chamber, faderValueText('veil', v), faderValueText('room', v)], [null, null, '1.00×', '1.00×'], String(cutoff));
    const calls = [];
    const engine = new Proxy({}, { get: (_, name) => (...args) => calls.push([name, ...args]) });
    pushToEngine(engine, v);
    assert.deepEqual(calls.map((c) => c[0]), ['setMasterLevel', 'setBeatMode', 'setBeat']);
  }
});

test('easing moves by the factor, settles within 0.0006, and Home on LEVEL reaches −∞ dB', () => {
  const s = createPlayerRuntimeState();
  s.reset(KESTRINE);
  s.setTarget('level', faderKeyTarget('level', 0.8, { key: 'Home' }));
  const first = s.step();
  assert.equal(first.settled, false);
  assert.ok(Math.abs(first.level - (0.8 - 0.8 * 0.22)) < 1e-12);
  const v = settle(s);
  assert.equal(v.level, 0);
  assert.equal(faderValueText('level', v), '−∞ dB');
  assert.equal(atmosphereWord(0), 'dormant');
});

test('targets accept only finite values and known modes; RESTART returns the edition values', () => {
  const s = createPlayerRuntimeState();
  s.reset({ ...KESTRINE, beat: 4.5, beatMode: 'monaural' });
  assert.equal(activeBand(s.values().beat), null, '4.5 Hz is no band');
  const table = [['level', NaN, false], ['level', '0.5', true], ['veil', Infinity, false], ['nope', 1, false],
    ['beatMode', 'loud', false], ['beatMode', 'isochronic', true], ['beat', 0, true], ['room', 1.8, true]];
  for (const [key, value, ok] of table) assert.equal(s.setTarget(key, value), ok, `${key}=${value}`);
  // Built-in member names are no keys: nothing is written and the snapshot stays readable.
  const before = JSON.stringify(s.snapshot());
  for (const key of ['constructor', 'toString', '__proto__', 'hasOwnProperty', 'valueOf']) {
    assert.equal(s.setTarget(key, 1), false, key);
  }
  assert.equal(JSON.stringify(s.snapshot()), before);
  assert.equal(typeof String(s.snapshot().target), 'string');
  const v = s.snap();
  assert.equal(beatNote(v.beatMode, v.beat), 'isochronic gate released · beat processing off');
  assert.equal(activeBand(v.beat).label, 'OFF');
  s.reset();
  assert.deepEqual(s.values(), { level: 0.8, veil: 1, room: 1, beat: 4.5, beatMode: 'monaural', cutoff: 1600, chamber: 0.55, open: true });
});

test('fader keys step by a fortieth, a four-hundredth with Shift, and leave other keys alone', () => {
  assert.equal(faderKeyTarget('level', 0.5, { key: 'ArrowRight' }), 0.525);
  assert.ok(Math.abs(faderKeyTarget('level', 0.5, { key: 'ArrowDown', shiftKey: true }) - 0.4975) < 1e-12);
  assert.equal(faderKeyTarget('room', 1, { key: 'End' }), 1.8);
  assert.equal(faderKeyTarget('level', 0.5, { key: 'a' }), null);
});
