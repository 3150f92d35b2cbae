// The HANDMADE drawing as the texts it writes: one COPY DIAGNOSTIC when failed, the narrow
// strip, the codex over the strip, the idle onset with its lamp and lit tutor tab; the codex
// built from the grammar's stations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../web/src/engine/hand-protocol.js';
import { HandTutor } from '../../../web/src/engine/hand-tutor.js';
import { renderHandmade, GRAMMAR_CODEX, crumbPath, isFailedStatus } from '../../../web/src/lenses/handmade-visuals.js';

// A 2D context that keeps what was written and its colour.
function recorder() {
  const texts = [];
  const gradient = { addColorStop() {} };
  const ctx = new Proxy({ texts }, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'fillText') return (s, x, y) => texts.push({ s, x, y, color: target.fillStyle });
      if (key === 'measureText') return (s) => ({ width: s.length * (parseInt(String(target.font).split(' ')[1], 10) || 9) * 0.6 });
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => gradient;
      return () => {};
    },
    set(target, key, value) { target[key] = value; return true; },
  });
  return ctx;
}

function draw({ w = 900, h = 600, status = 'IDLE', ui = {}, setup } = {}) {
  const p = new HandProtocol();
  if (setup) setup(p);
  const ctx = recorder();
  renderHandmade(ctx, w, h, { t: 1, amp: 0.2 }, p, status, 'detail', { tutor: new HandTutor(), presentationHands: [], ...ui });
  return ctx.texts.map((t) => t.s);
}

test('a failed sensor shows one COPY DIAGNOSTIC button; a working one none', () => {
  assert.equal(draw({ status: 'MODEL LOAD FAILED' }).filter((s) => s === 'COPY DIAGNOSTIC').length, 1);
  assert.equal(draw({ status: 'CAMERA CLOSED' }).filter((s) => s === 'COPY DIAGNOSTIC').length, 1);
  assert.equal(draw({ status: 'OBSERVING' }).filter((s) => s === 'COPY DIAGNOSTIC').length, 0);
  assert.deepEqual(['IDLE', 'CALIBRATING', 'OBSERVING', 'CAMERA TRACK ENDED', 'UNAVAILABLE'].map(isFailedStatus), [false, false, false, true, true]);
});

test('idle at HOME: the onset, the lamp OFF and the tutor tab lit', () => {
  const texts = draw();
  for (const s of ['OPEN THE HAND SENSOR', 'SENSOR · OFF', '△ TUTOR', 'CHOOSE ONE SOUND OBJECT', 'HANDMADE']) assert.ok(texts.includes(s), s);
});

test('the strip: labels when wide, numbers when narrow, none under the codex or the tutor', () => {
  const playing = (p) => p.enterStation(1, 'DIRECT');
  assert.ok(draw({ setup: playing }).includes('2 SPACE · MIDDLE'));
  const narrow = draw({ w: 600, setup: playing });
  assert.ok(['1', '2', '3', '4'].every((n) => narrow.includes(n)));
  assert.ok(!narrow.some((s) => s.includes('SPACE · MIDDLE')));
  const codex = draw({ setup: playing, ui: { codexOpen: true } });
  assert.ok(!codex.includes('2 SPACE · MIDDLE'));
  assert.ok(codex.includes('HAND GRAMMAR · CODEX'));
  const tutor = new HandTutor();
  tutor.start(0);
  assert.ok(!draw({ setup: playing, ui: { tutor } }).includes('2 SPACE · MIDDLE'));
});

test('the codex documents the grammar: its station rows and the breadcrumb', () => {
  assert.deepEqual(GRAMMAR_CODEX[2].rows.map((r) => r.meaning), [
    'INDEX · FILTER IRIS · FOUNDATION', 'MIDDLE · ROOM · RELATIONAL', 'RING · PARTIAL COMB · DEEP', 'PINKY · VOICE CONSTELLATION · EMERGENT',
  ]);
  assert.ok(Object.isFrozen(GRAMMAR_CODEX));
  const p = new HandProtocol();
  p.enterStation(0, 'DIRECT');
  assert.deepEqual(crumbPath(p, { ghostOn: true, codexOpen: true }), ['HANDMADE', 'GHOST', 'CODEX', 'APERTURE']);
});
