// The HANDMADE drawing as the texts it writes: one COPY DIAGNOSTIC when failed, the narrow
// strip, the codex over the strip, the idle onset with its lamp and lit tutor tab; the codex
// built from the grammar's stations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../../web/src/hands/hand-protocol.js';
import { HandTutor } from '../../../../web/src/hands/hand-tutor.js';
import { renderHandmade } from '../../../../web/src/lenses/handmade/handmade-visuals.js';
import { GRAMMAR_CODEX, codexLayout } from '../../../../web/src/lenses/handmade/handmade-codex.js';
import {
  crumbPath, isFailedStatus, onsetLayout, diagButtonRect, replayButtonRect, followButtonRect,
  clearTraceButtonRect, ghostButtonRect, codexButtonRect, fullButtonRect, tutorButtonRect, breadcrumbRect,
  homeMarkAt,
} from '../../../../web/src/lenses/handmade/handmade-layout.js';
import { HandFollow } from '../../../../web/src/hands/hand-follow.js';
import { hand, play } from '../../../support/hand-fixture.js';
import { recordingEngine } from '../../hands/recording-engine.js';
import { handStationStripRects } from '../../../../web/src/hands/hand-navigation.js';

// A 2D context that keeps what was written, its colour and box, and the arcs and strokes drawn.
// Text is measured as the monospace font is: 0.6 em a character.
function recorder() {
  const texts = [];
  const arcs = [];
  const moves = [];
  const rects = [];
  const gradient = { addColorStop() {} };
  const em = (target) => parseInt(String(target.font).split(' ')[1], 10) || 9;
  const ctx = new Proxy({ texts, arcs, moves, rects }, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'fillText') {
        return (s, x, y) => {
          const width = s.length * em(target) * 0.6;
          const left = target.textAlign === 'center' ? x - width / 2 : target.textAlign === 'right' ? x - width : x;
          texts.push({ s, x, y, size: em(target), color: target.fillStyle, left, right: left + width });
        };
      }
      if (key === 'measureText') return (s) => ({ width: s.length * em(target) * 0.6 });
      if (key === 'arc') return (x, y, r) => arcs.push({ x, y, r });
      if (key === 'fillRect') return (x, y, w, h) => rects.push({ x, y, w, h, color: target.fillStyle });
      if (key === 'moveTo') return (x, y) => moves.push({ op: 'M', x, y });
      if (key === 'lineTo') return (x, y) => moves.push({ op: 'L', x, y });
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => gradient;
      return () => {};
    },
    set(target, key, value) { target[key] = value; return true; },
  });
  return ctx;
}

function drawn({ w = 900, h = 600, status = 'IDLE', ui = {}, setup } = {}) {
  const p = new HandProtocol();
  if (setup) setup(p);
  const ctx = recorder();
  renderHandmade(ctx, w, h, { t: 1, amp: 0.2 }, p, status, 'detail', { tutor: new HandTutor(), presentationHands: [], ...ui });
  return ctx;
}
const draw = (options) => drawn(options).texts.map((t) => t.s);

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

test('the codex sign is drawn, never asked of a font that lacks it, on the tabs and the idle onset', () => {
  for (const ui of [{}, { codexOpen: true }]) {
    const texts = draw({ ui });
    assert.ok(!texts.some((s) => s.includes('⌗')), texts.filter((s) => s.includes('⌗')).join(' | '));
    assert.ok(texts.includes(ui.codexOpen ? '  CLOSE' : '  CODEX'));
  }
  assert.ok(draw().includes('△ TUTOR DEMONSTRATES ·   CODEX IS THE MANUAL'));
});

test('the codex plate stands inside the aperture, clear of the tabs and the page\'s caption band, with every row on one of its pages', () => {
  const rowsOf = GRAMMAR_CODEX.flatMap((sec) => sec.rows.map((r) => r.name));
  // [w, h, pages]: the aperture at 600 × 480, 1100 × 660 and 1440 × 900, and sizes between.
  for (const [w, h, pages] of [[236, 352, 5], [600, 420, 4], [719, 900, 1], [720, 900, 1], [736, 532, 1], [1012, 772, 1], [1440, 900, 1]]) {
    const plate = codexLayout(w, h);
    assert.equal(plate.pages.length, pages, `${w} × ${h}`);
    const { rect } = plate;
    const tabsBottom = Math.max(...[ghostButtonRect, fullButtonRect, tutorButtonRect, codexButtonRect].map((f) => f(w).y + f(w).h));
    assert.ok(rect.x >= 0 && rect.x + rect.w <= w && rect.y > tabsBottom && rect.y + rect.h <= h - 92, `${w} × ${h}: ${JSON.stringify(rect)}`);
    const seen = [];
    for (let page = 0; page < pages; page++) {
      const ctx = drawn({ w, h, ui: { codexOpen: true, codexPage: page } });
      const names = ctx.texts.map((t) => t.s);
      const texts = ctx.texts.slice(names.indexOf('HAND GRAMMAR · CODEX'), names.indexOf('◈ GHOST'));
      assert.ok(texts.some((t) => /^v\d+\.\d+\.\d+ · the language/.test(t.s)), `${w} × ${h}, page ${page + 1}: the version line`);
      if (pages > 1) assert.ok(texts.some((t) => t.s.startsWith(`PAGE ${page + 1} / ${pages} `)), `${w} × ${h}, page ${page + 1}: the page line`);
      const out = texts.filter((t) => t.left < rect.x || t.right > rect.x + rect.w + 0.5 || t.y < rect.y || t.y > rect.y + rect.h);
      assert.deepEqual(out.map((t) => t.s), [], `${w} × ${h}, page ${page + 1}`);
      if (w >= 720) {
        const colW = (plate.pw - 40) / 2;
        assert.deepEqual(texts.filter((t) => t.left < plate.left + colW && t.right > plate.left + colW + 0.5).map((t) => t.s), [], `${w} px, left column`);
      }
      seen.push(...texts.map((t) => t.s.replace(/…$/, '')).filter((s) => rowsOf.some((r) => r.startsWith(s) && s.length > 2)));
    }
    assert.equal(seen.length, rowsOf.length, `${w} × ${h}: ${seen.join(', ')}`);
  }
});

test('one iris at a time: a failed sensor over APERTURE draws the station\'s iris, not its own', () => {
  const [w, h] = [900, 600];
  const sensorIris = (ctx, playing) => {
    const at = onsetLayout(w, h, playing, 'failed');
    return ctx.arcs.filter((a) => Math.abs(a.x - at.cx) < 1 && Math.abs(a.y - at.cy) < 1 && Math.abs(a.r - at.r) < 1);
  };
  assert.equal(sensorIris(drawn({ status: 'MODEL LOAD FAILED' }), false).length, 1);
  assert.equal(sensorIris(drawn({ status: 'MODEL LOAD FAILED', setup: (p) => p.enterStation(1, 'DIRECT') }), true).length, 1);
  const aperture = drawn({ status: 'MODEL LOAD FAILED', setup: (p) => p.enterStation(0, 'DIRECT') });
  assert.equal(sensorIris(aperture, true).length, 0);
  assert.ok(aperture.texts.some((t) => t.s === 'MODEL LOAD FAILED'));
  assert.ok(aperture.arcs.some((a) => Math.abs(a.x - 0.55 * w) < 1 && Math.abs(a.y - 0.46 * h) < 1), 'the station iris');
});

test('GHOST under the tutor: CLEAR TRACE is not drawn over the plate; with two hands the follow line starts at the primary', () => {
  const [w, h] = [900, 600];
  const withTrace = (p) => { p.recorder.trace.push({ t: 0, x: 0.5, y: 0.5 }, { t: 0.1, x: 0.5, y: 0.5 }); };
  assert.ok(draw({ setup: withTrace, ui: { ghostOn: true } }).includes('× CLEAR TRACE'));
  const tutor = new HandTutor();
  tutor.start(0);
  assert.ok(!draw({ setup: withTrace, ui: { ghostOn: true, tutor } }).includes('× CLEAR TRACE'));
  // Two hands, the primary on the right as displayed (no anchor yet: the last sorted hand).
  const p = new HandProtocol();
  play(p, [{ hands: [hand('open', { palm: [0.25, 0.5] }), hand('open', { palm: [0.75, 0.5] })], seconds: 0.1 }]);
  assert.equal(p.primaryIndex, 1);
  const follow = new HandFollow();
  const phrase = { id: 'ph-1', station: 'space', duration: 1, generations: 1, points: [{ t: 0, x: 0.5, y: 0.2 }, { t: 1, x: 0.5, y: 0.3 }] };
  follow.start(phrase, 0);
  const followFrame = follow.update(p, 0.05);
  const ctx = recorder();
  renderHandmade(ctx, w, h, { t: 1 }, p, 'OBSERVING', '', { tutor: new HandTutor(), ghostOn: true, followFrame, presentationHands: p.hands });
  const target = { x: followFrame.target.x * w, y: followFrame.target.y * h };
  const lock = ctx.moves.findIndex((m, i) => m.op === 'M' && ctx.moves[i + 1] && ctx.moves[i + 1].op === 'L'
    && Math.abs(ctx.moves[i + 1].x - target.x) < 0.5 && Math.abs(ctx.moves[i + 1].y - target.y) < 0.5);
  assert.ok(lock >= 0, 'a lock line to the target');
  const primary = p.observed[1].m;
  assert.ok(Math.abs(ctx.moves[lock].x - primary.sx * w) < 0.5 && Math.abs(ctx.moves[lock].y - primary.py * h) < 0.5, JSON.stringify(ctx.moves[lock]));
});

test('the station objects and the readout draw what the engine holds now, not what the station last wrote', () => {
  const frame = (p) => {
    const ctx = recorder();
    renderHandmade(ctx, 900, 600, { t: 1 }, p, 'OBSERVING', '', { tutor: new HandTutor(), presentationHands: p.hands });
    return ctx.texts.map((t) => t.s);
  };
  // APERTURE: a replay (or the bench) moves the filter after the station was entered.
  const engine = recordingEngine();
  const p = new HandProtocol();
  p.bind(engine);
  p.enterStation(0, 'DIRECT');
  play(p, [{ hands: [hand('fist', { palm: [0.5, 0.5] })], seconds: 0.2 }]);
  engine.setCutoff(2092.4);
  engine.setResonance(2.987);
  const texts = frame(p);
  assert.ok(texts.includes('2092 HZ') && texts.includes('Q 2.99'), texts.join(' | '));
  assert.match(p.readout(), /IRIS 2092 HZ · Q 2\.99/);
  // NODES: coarse play retunes the voices; the labels follow them, a silent voice reads OFF.
  const nodes = new HandProtocol();
  const bank = recordingEngine();
  nodes.bind(bank);
  nodes.enterStation(3, 'DIRECT');
  bank.setVoice(0, { freq: 288.33, on: true });
  bank.setVoice(1, { freq: 432, on: true });
  bank.setVoice(2, { on: false });
  const labels = frame(nodes).filter((s) => /^N\d/.test(s));
  assert.deepEqual(labels, ['N1 288.3', 'N2 432.0', 'N3 OFF']);
});

// Boxes: a text as drawn (its middle at y) and a rectangle.
const textBox = (t) => ({ x: t.left, y: t.y - t.size * 0.6, w: t.right - t.left, h: t.size * 1.2 });
const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

test('the sensor onset at HOME stays off the NODES station, in every state and at the window\'s sizes; COPY DIAGNOSTIC stands under the iris', () => {
  const onsetTexts = new Set([
    'OPEN THE HAND SENSOR', 'OPENING THE LENS', 'PRESENT YOUR HAND', 'NO CAMERA ON THIS DEVICE', 'MODEL LOAD FAILED', 'THE SENSOR IS CLOSED',
    'A LOCAL SENSOR · FRAMES NEVER LEAVE THIS MACHINE · TAP TO OPEN', 'THE CAMERA STAYS ON THIS DEVICE',
    'HOLD A HAND IN VIEW — △ TUTOR TEACHES THE GRAMMAR', 'TAP TO TRY AGAIN',
    'HOME HOLDS · ENTER SELECTS · MOVE PLAYS · PINCH SHAPES', '△ TUTOR DEMONSTRATES ·   CODEX IS THE MANUAL',
  ]);
  for (const [w, h] of [[736, 532], [1012, 772], [900, 600]]) {
    const nodes = { x: 0.5 * w - 42, y: 0.68 * h - 42, w: 84, h: 84 };
    for (const status of ['IDLE', 'CALIBRATING', 'OBSERVING', 'UNAVAILABLE', 'MODEL LOAD FAILED', 'CAMERA CLOSED']) {
      const ctx = drawn({ w, h, status });
      const onset = ctx.texts.filter((t) => onsetTexts.has(t.s));
      assert.ok(onset.length >= 2, `${w} × ${h} ${status}: the onset's title and subtitle`);
      const onRing = onset.filter((t) => meets(textBox(t), nodes)).map((t) => t.s);
      assert.deepEqual(onRing, [], `${w} × ${h} ${status}`);
    }
  }
  // Under the iris's lines and clear of the NODES station's tap area: a tap on NODES never copies.
  for (const [w, h] of [[1012, 772], [736, 532], [1100, 660], [900, 600]]) {
    const r = diagButtonRect(w, h);
    const reach = w >= 650 ? 50 : 44;
    assert.ok(r.y + r.h <= 0.68 * h - reach, `${w} × ${h}: the button ${JSON.stringify(r)} reaches NODES`);
    const sub = drawn({ w, h, status: 'MODEL LOAD FAILED' }).texts.find((t) => t.s === 'TAP TO TRY AGAIN');
    assert.ok(r.y > sub.y, `${w} × ${h}: the button above the iris's lines`);
    assert.equal(r.x, w / 2 - 75);
  }
});

test('the tutor says it needs a camera where there is none, and the onset does not dim or cross its plate', () => {
  const practising = () => {
    const tutor = new HandTutor();
    tutor.start(0);
    tutor.update(new HandProtocol(), 5.5);
    assert.equal(tutor.stage, 'practice');
    return tutor;
  };
  const none = draw({ status: 'UNAVAILABLE', ui: { tutor: practising() } });
  assert.ok(none.includes('NEEDS A CAMERA') && !none.includes('YOUR TURN'), none.join(' | '));
  assert.ok(none.some((s) => s.startsWith('THE TUTOR NEEDS A CAMERA')));
  assert.ok(!none.includes('NO CAMERA ON THIS DEVICE') && !none.includes('COPY DIAGNOSTIC'));
  const seeing = draw({ status: 'OBSERVING', ui: { tutor: practising() } });
  assert.ok(seeing.includes('YOUR TURN') && !seeing.includes('PRESENT YOUR HAND'));
  // While playing, the plate stands right of the HOME mark's hint.
  const [w, h] = [736, 532];
  const ctx = drawn({ w, h, status: 'OBSERVING', setup: (p) => p.enterStation(0, 'DIRECT'), ui: { tutor: practising() } });
  const plate = ctx.rects.find((r) => r.y === 52 && r.h === 96);
  const hint = ctx.texts.find((t) => t.s === 'PINKY TO THUMB · OR TAP HERE');
  assert.ok(plate && hint && !meets(textBox(hint), plate), JSON.stringify({ plate, hint }));
});

test('the follow line and meter and the header keep off the tabs and the GHOST buttons', () => {
  for (const w of [736, 1012, 1440]) {
    const h = 600;
    const p = new HandProtocol();
    p.enterStation(0, 'DIRECT');
    const phrase = { id: 'ph-1', station: 'aperture', duration: 2, generations: 1, points: [{ t: 0, x: 0.4, y: 0.5 }, { t: 2, x: 0.6, y: 0.5 }] };
    p.recorder.phrases.unshift(phrase);
    const follow = new HandFollow();
    follow.start(phrase, 0);
    const followFrame = { ...follow.update(p, 1), progress: 1, accuracy: 1 };
    const ctx = recorder();
    renderHandmade(ctx, w, h, { t: 1 }, p, 'OBSERVING', '', { tutor: new HandTutor(), ghostOn: true, followFrame, presentationHands: [] });
    const buttons = [replayButtonRect(w), followButtonRect(w), clearTraceButtonRect(w), ghostButtonRect(w), codexButtonRect(w)];
    const line = ctx.texts.find((t) => t.s.startsWith('FOLLOW · APERTURE'));
    const meter = ctx.rects.filter((r) => r.h === 2 && r.w > 200);
    const header = ctx.texts.find((t) => t.s.startsWith('L·13 / '));
    assert.equal(meter.length, 2, `${w}: the meter's two bars`);
    for (const box of [textBox(line), ...meter, textBox(header)]) {
      assert.ok(buttons.every((b) => !meets(box, b)), `${w}: ${JSON.stringify(box)}`);
    }
  }
});

test('while a station plays its own labels keep off the station strip, and the readout stands clear of it', () => {
  for (const [w, h] of [[736, 532], [1012, 772], [600, 420]]) {
    const strip = handStationStripRects(w, h);
    for (const index of [0, 1, 2, 3]) {
      const ctx = drawn({ w, h, status: 'OBSERVING', setup: (p) => { p.bind(recordingEngine()); p.enterStation(index, 'DIRECT'); } });
      // The comb's numbers (the strip's own, on a narrow aperture, stand at its boxes' centres).
      const partialNumber = (t) => /^\d{1,2}$/.test(t.s) && !strip.some((r) => t.x === r.x + r.w / 2 && t.y === r.y + r.h / 2);
      const labels = ctx.texts.filter((t) => /^(ROOM \d+% \/ ECHO|N\d |PINCH (INDEX|MIDDLE|RING)$|\d+ HZ$|Q \d)/.test(t.s) || partialNumber(t) || t.s.startsWith('NO HAND'));
      assert.ok(labels.length >= 2, `${w} × ${h}, station ${index + 1}`);
      const on = labels.filter((t) => strip.some((r) => meets(textBox(t), r)));
      assert.deepEqual(on.map((t) => t.s), [], `${w} × ${h}, station ${index + 1}`);
    }
  }
});

test('at every aperture width the tabs lie inside it, the header clear of the lamp and the tabs, and no tap area over another', () => {
  // The apertures of 600 × 480, 800 × 600, 900 × 700, 1100 × 660 and 1440 × 900 windows, and between.
  // Under 428 px the HOME mark takes the top right corner and the GHOST buttons stand under
  // the breadcrumb while a station plays.
  for (const [w, h] of [[236, 352], [300, 400], [436, 472], [536, 572], [600, 420], [680, 500], [736, 532], [1012, 772]]) {
    const playing = true;
    const p = new HandProtocol();
    if (playing) p.enterStation(0, 'DIRECT');
    p.recorder.phrases.unshift({ id: 'ph-1', station: 'aperture', duration: 2, generations: 1, points: [{ t: 0, x: 0.4, y: 0.5 }, { t: 2, x: 0.6, y: 0.5 }] });
    p.recorder.trace.push({ t: 0, x: 0.4, y: 0.5 }, { t: 1, x: 0.5, y: 0.5 });
    const ctx = recorder();
    renderHandmade(ctx, w, h, { t: 1 }, p, 'UNAVAILABLE', 'NO CAMERA IS CONNECTED - CONNECT ONE AND PRESS TO RETRY', { tutor: new HandTutor(), ghostOn: true, presentationHands: [], footLift: 51 });
    const home = homeMarkAt(w, h);
    const targets = {
      ghost: ghostButtonRect(w), full: fullButtonRect(w), tutor: tutorButtonRect(w), codex: codexButtonRect(w),
      replay: replayButtonRect(w, h, playing), follow: followButtonRect(w, h, playing), clear: clearTraceButtonRect(w, h, playing), crumb: breadcrumbRect(w),
      diag: diagButtonRect(w, h, playing, 51),
      ...(playing ? {
        home: { x: home.x - 30, y: home.y - 30, w: 60, h: 60 },
        ...Object.fromEntries(handStationStripRects(w, h, 51).map((r, i) => [`strip ${i + 1}`, r])),
      } : {}),
    };
    for (const [name, r] of Object.entries(targets)) {
      assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h, `${w} × ${h}: ${name} ${JSON.stringify(r)} inside`);
    }
    const names = Object.keys(targets);
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j++) {
        assert.ok(!meets(targets[names[i]], targets[names[j]]), `${w} × ${h}: ${names[i]} meets ${names[j]}`);
      }
    }
    const header = ctx.texts.find((t) => t.s.startsWith('L·13 / '));
    const lamp = ctx.texts.find((t) => t.s.startsWith('SENSOR · ') || t.s === 'NO CAMERA');
    const tabs = [targets.ghost, targets.full, targets.tutor, targets.codex];
    assert.ok(header && !meets(textBox(header), textBox(lamp)) && tabs.every((r) => !meets(textBox(header), r)), `${w} × ${h}: ${JSON.stringify(header)}`);
    // The footer's lines lie inside the aperture, lifted by the chip band.
    const detail = ctx.texts.find((t) => t.s.startsWith('NO CAMERA IS CONNECTED'));
    const status = ctx.texts.find((t) => t.s.startsWith('UNAVAILABLE · '));
    for (const t of [detail, status]) assert.ok(t.left >= 0 && t.right <= w && t.y === h - 51 - (t === detail ? 52 : 66), `${w} × ${h}: ${JSON.stringify(t)}`);
  }
});

test('the status line shows the inference only while a hand is read; a waiting sensor says so on its lamp and onset', () => {
  const withHand = (p) => { p.ingest([hand('open', { palm: [0.4, 0.6] })], 1000); p.confidence = 0.29; };
  const line = (status, setup) => draw({ status, setup }).find((s) => s.startsWith(`${status} · `));
  assert.match(line('OBSERVING', withHand), / · INFERENCE 29%$/);
  for (const status of ['INFERENCE FAILED', 'WAITING', 'IDLE']) {
    assert.match(line(status, (p) => { withHand(p); p.resetPresence(); }), / · INFERENCE --$/, status);
  }
  const waiting = draw({ status: 'WAITING' });
  for (const s of ['SENSOR · WAITING', 'WAITING FOR THE HAND ENGINE']) assert.ok(waiting.includes(s), s);
  assert.ok(!waiting.includes('COPY DIAGNOSTIC'));
});
