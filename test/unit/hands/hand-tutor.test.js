import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandTutor, ETUDES } from '../../../web/src/hands/hand-tutor.js';
import { HandProtocol } from '../../../web/src/hands/hand-protocol.js';
import { framesOf } from '../../support/hand-fixture.js';

const at = (pose, sx, py, extra = {}) => ({ pose, palm: [sx, py], ...extra });
// A pinch that holds the iris near 2600 Hz · Q 1.4, and one that opens it wide.
const nearIris = { flex: [0, 0, 0.25, 0.25, 0.25], palm: [0.12, 0.6], touch: { finger: 'index', gap: 0.1 } };
const wideIris = { pose: 'open', palm: [0.5, 0.6], touch: { finger: 'index', gap: 0.1 } };

// Feeds the protocol and advances the tutor on the same clock, one camera frame at a time.
function drive(tutor, protocol) {
  let next = 1000;
  return (steps) => {
    for (const f of framesOf(steps, { startMs: next })) {
      protocol.ingest(f.landmarks, f.atMs);
      tutor.update(protocol, f.atMs / 1000);
      next = f.atMs + 1000 / 30;
    }
    return { stage: tutor.stage, etude: tutor.etude?.name ?? null };
  };
}

test('the études advance on the gestures they ask for and not on others', () => {
  const tutor = new HandTutor();
  const p = new HandProtocol();
  const run = drive(tutor, p);
  tutor.start(1);
  assert.deepEqual(run([{ hands: [], seconds: 4.9 }]), { stage: 'demonstrate', etude: 'PINCH' });
  assert.ok(tutor.demoAmt >= 0 && tutor.demoAmt <= 1);
  assert.deepEqual(run([{ hands: [], seconds: 0.2 }]), { stage: 'practice', etude: 'PINCH' });
  assert.equal(tutor.instruction, 'ENTER APERTURE, THEN PINCH TO SHAPE IT');

  // PINCH: a fist or a hover is no pinch.
  assert.equal(run([{ hands: [at('fist', 0.8, 0.8)], seconds: 0.5 }, { hands: [at('open', 0.9, 0.9)], seconds: 0.5 }]).stage, 'practice');
  // A pinch at HOME enters APERTURE gripping: the exercise begins.
  assert.equal(run([{ hands: [nearIris], seconds: 0.1 }]).stage, 'exercise');
  // Shaping far from the window never completes it.
  assert.equal(run([{ hands: [wideIris], seconds: 7 }]).stage, 'exercise');
  assert.equal(tutor.progress, 0);
  assert.deepEqual(run([{ hands: [nearIris], seconds: 6.2 }]), { stage: 'done', etude: 'PINCH' });
  assert.equal(tutor.instruction, 'PINCH — COMPLETE');

  // FIST: after its demonstration, a pinch is not a fist.
  assert.deepEqual(run([{ hands: [], seconds: 2.3 + 5.1 }]), { stage: 'practice', etude: 'FIST' });
  assert.equal(run([{ hands: [at('open', 0.5, 0.6)], seconds: 0.4 }, { hands: [wideIris], seconds: 0.5 }]).stage, 'practice');
  assert.equal(run([{ hands: [at('fist', 0.5, 0.6)], seconds: 0.3 }]).stage, 'exercise');
  assert.equal(run([{ hands: [at('open', 0.5, 0.6)], seconds: 1 }]).stage, 'exercise', 'opening files nothing');
  assert.deepEqual(run([{ hands: [at('fist', 0.5, 0.6)], seconds: 1 }]), { stage: 'done', etude: 'FIST' });

  // OPEN: in a station it is recognised at once; a fist in the HOME corner releases nothing.
  assert.deepEqual(run([{ hands: [at('open', 0.5, 0.6)], seconds: 2.3 + 5.1 }]), { stage: 'exercise', etude: 'OPEN' });
  assert.equal(run([{ hands: [at('fist', 0.1, 0.1)], seconds: 1.5 }]).stage, 'exercise');
  assert.equal(run([{ hands: [at('open', 0.1, 0.1)], seconds: 0.5 }]).stage, 'exercise');
  assert.ok(tutor.progress > 0.2 && tutor.progress < 1, `corner progress ${tutor.progress}`);
  assert.deepEqual(run([{ hands: [at('open', 0.1, 0.1)], seconds: 0.7 }]), { stage: 'done', etude: 'OPEN' });
  assert.deepEqual([...tutor.completed], ['e01', 'e02', 'e03']);
  assert.deepEqual(run([{ hands: [], seconds: 2.3 }]), { stage: 'complete', etude: null });
  assert.equal(tutor.instruction, 'TUTOR COMPLETE — THE GRAMMAR IS YOURS');
});

test('the FIST étude completes on the next mark also when eight marks already exist', () => {
  const tutor = new HandTutor();
  const p = new HandProtocol();
  p.marks = Array.from({ length: 8 }, (_, i) => ({ id: `m${i}` }));
  tutor.start(0);
  tutor.index = 1;
  tutor._enter('exercise', 0);
  tutor.update(p, 0.1);
  p.marks.shift();
  p.marks.push({ id: 'new' });
  tutor.update(p, 0.2);
  assert.equal(tutor.stage, 'done');
});

test('the PINCH hold decays at half speed when the iris leaves the window', () => {
  const tutor = new HandTutor();
  const shaping = { phase: 'playing', station: { id: 'aperture' }, grabbed: true, values: { aperture: { cutoff: 2600, resonance: 1.4 } } };
  const away = { ...shaping, values: { aperture: { cutoff: 4000, resonance: 1.4 } } };
  tutor.start(0);
  tutor._enter('exercise', 0);
  let t = 0;
  for (let i = 0; i < 20; i++) tutor.update(shaping, (t += 0.1));
  for (let i = 0; i < 10; i++) tutor.update(away, (t += 0.1));
  assert.ok(Math.abs(tutor.hold - 1.5) < 1e-9, `hold ${tutor.hold}`);
  assert.match(tutor.instruction, /^HOLD NEAR 2600 HZ · Q 1\.4 — 25%$/);
});

test('start, stop and toggle; the études are frozen', () => {
  assert.deepEqual(ETUDES.map((e) => [e.id, e.name]), [['e01', 'PINCH'], ['e02', 'FIST'], ['e03', 'OPEN']]);
  assert.ok(Object.isFrozen(ETUDES[0]));
  const tutor = new HandTutor();
  assert.equal(tutor.total, 3);
  tutor.update(null, 1);
  assert.equal(tutor.stage, 'idle');
  tutor.toggle(2);
  assert.deepEqual([tutor.active, tutor.stage, tutor.etude.id], [true, 'demonstrate', 'e01']);
  tutor.toggle();
  assert.deepEqual([tutor.active, tutor.stage, tutor.progress, tutor.etude], [false, 'idle', 0, null]);
});

test('the FIST étude at HOME asks for a station first, and counts the mark a fist files there', () => {
  const tutor = new HandTutor();
  const p = new HandProtocol();
  const run = drive(tutor, p);
  tutor.start(1);
  tutor.index = 1;
  run([{ hands: [], seconds: 5.1 }]);
  assert.equal(run([{ hands: [at('fist', 0.9, 0.9)], seconds: 0.4 }]).stage, 'exercise');
  // Held for 8 s at HOME a fist files nothing: the tutor says where it can.
  assert.equal(run([{ hands: [at('fist', 0.9, 0.9)], seconds: 8 }]).stage, 'exercise');
  assert.equal(p.marks.length, 0);
  assert.equal(tutor.instruction, 'ENTER A STATION, THEN CLOSE A FIST TO FILE A MARK');
  p.enterStation(0, 'DIRECT');
  run([{ hands: [at('open', 0.5, 0.6)], seconds: 0.3 }]);
  assert.equal(tutor.instruction, 'KEEP THE FIST CLOSED TO FILE A MARK');
  assert.deepEqual(run([{ hands: [at('fist', 0.5, 0.6)], seconds: 1 }]), { stage: 'done', etude: 'FIST' });
  assert.equal(p.marks.length, 1);
});
