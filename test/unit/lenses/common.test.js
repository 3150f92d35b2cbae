import test from 'node:test';
import assert from 'node:assert/strict';
import { PIG, wash, visualHz, approach, star } from '../../../web/src/lenses/common.js';

// A context that records the calls made on it.
function recorder() {
  const calls = [];
  const ctx = new Proxy({}, {
    get(_t, name) {
      if (name === 'calls') return calls;
      if (name === 'createRadialGradient') {
        return (...args) => {
          if (!args.every(Number.isFinite)) throw new TypeError('non-finite gradient');
          calls.push(['createRadialGradient', ...args]);
          return { addColorStop: (o, c) => calls.push(['stop', o, c]) };
        };
      }
      return (...args) => calls.push([name, ...args]);
    },
    set(_t, name, value) { calls.push(['set', name, value]); return true; },
  });
  return ctx;
}

test('wash turns a pigment into rgba with the alpha unchanged', () => {
  assert.equal(wash(PIG.amber, 0.5), 'rgba(196,160,106,0.5)');
  assert.equal(wash(PIG.void, 0), 'rgba(20,18,24,0)');
  assert.equal(Object.keys(PIG).length, 10);
});

test('visualHz maps the default carrier to one per second', () => {
  assert.equal(visualHz(136.10), 1.0);
  assert.equal(visualHz(0), 0.4);
  assert.equal(approach(0, 10, 0.1), 1);
});

test('star: dim draws nothing, bright clamps to 1, non-finite draws nothing', () => {
  const dim = recorder();
  star(dim, 10, 10, 3, PIG.amber, 0.01);
  assert.equal(dim.calls.length, 0);
  const bright = recorder();
  star(bright, 10, 10, 3, PIG.amber, 3);
  const stops = bright.calls.filter((c) => c[0] === 'stop');
  assert.deepEqual(stops[0], ['stop', 0, wash(PIG.amber, 0.5)]);
  assert.ok(bright.calls.some((c) => c[0] === 'set' && c[2] === wash(PIG.amber, 0.9)));
  for (const [x, y, r] of [[NaN, 1, 3], [1, Infinity, 3], [1, 1, NaN]]) {
    const bad = recorder();
    assert.doesNotThrow(() => star(bad, x, y, r, PIG.amber, 1));
    assert.equal(bad.calls.length, 0);
  }
  const nanBright = recorder();
  star(nanBright, 1, 1, 2, PIG.amber, NaN);
  assert.equal(nanBright.calls.length, 0);
});

// A context with a real globalAlpha that records each stroke's pigment and alpha.
function alphaRecorder(globalAlpha) {
  const strokes = [];
  const ctx = {
    globalAlpha, strokeStyle: '', fillStyle: '', lineWidth: 1,
    createRadialGradient: () => ({ addColorStop() {} }),
    fillRect() {}, beginPath() {}, moveTo() {}, lineTo() {},
    stroke() { strokes.push([this.strokeStyle, this.globalAlpha]); },
  };
  return { ctx, strokes };
}

test('star: the strokes carry 0.9 and 0.35 of the brightness and leave the caller’s alpha as it was', () => {
  const b = 0.6;
  for (const [caller, expected] of [
    [1, [[wash(PIG.copper, 1), 0.9 * b], [wash(PIG.copper, 1), 0.35 * b]]],
    [0.5, [[wash(PIG.copper, 0.9 * b), 0.5], [wash(PIG.copper, 0.35 * b), 0.5]]],
  ]) {
    const { ctx, strokes } = alphaRecorder(caller);
    star(ctx, 10, 10, 3, PIG.copper, b);
    assert.deepEqual(strokes, expected);
    assert.equal(ctx.globalAlpha, caller);
    star(ctx, 10, 10, 3, PIG.copper, 0.005);
    assert.equal(ctx.globalAlpha, caller);
  }
});
