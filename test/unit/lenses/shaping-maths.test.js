import test from 'node:test';
import assert from 'node:assert/strict';
import { consoleLayout, sculptAt, apertureAt, apertureXY, spaceAt, mixerAt, mixerStar, voiceReadout } from '../../../web/src/lenses/console.js';
import { cycleLayout, cellAt, paintValue } from '../../../web/src/lenses/cyclelens.js';
import { CHAIN_STAGES, stagePosition, stageValue, stageText, chainLayout } from '../../../web/src/lenses/chainlens.js';
import { headPlacement, panFromDrag, spreadFromPan, spatialSources } from '../../../web/src/lenses/spatial.js';
import { cutoffText, panText } from '../../../web/src/lenses/readouts.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

test('readouts: cutoffs in short form, pans by side', () => {
  const cutoffs = [[1264.912, '1.3k'], [8000, '8.0k'], [200, '200'], [640.4, '640'], [999.6, '1.0k'], [2600, '2.6k']];
  for (const [hz, text] of cutoffs) assert.equal(cutoffText(hz), text, `${hz}`);
  assert.equal(panText(0.004), 'C');
  assert.equal(panText(-0.25), 'L0.25');
  assert.equal(panText(0.25, 0.05, { leadingZero: false }), 'R.25');
  assert.equal(panText(1, 0.05, { leadingZero: false }), 'R1.00');
  assert.equal(panText(0.04, 0.05), 'C');
});

test('CONSOLE: the two layouts and the sculptor partial map', () => {
  const wide = consoleLayout(1200, 800);
  assert.deepEqual(wide.sculptor, { x: 40, y: 64, w: 540, h: 320 });
  assert.ok(near(wide.space.x, 80 + 1.54 * 540));
  const narrow = consoleLayout(700, 800);
  assert.equal(narrow.sculptor.w, 620);
  assert.equal(narrow.aperture.w, (700 - 120) / 2);
  const z = wide.sculptor;
  const bw = z.w / 16;
  const cases = [
    [z.x + 0.5 * bw, z.y, 0, 1], [z.x + 2.5 * bw, z.y + z.h / 2, 2, 0.5], [z.x + z.w + 5, z.y + z.h + 5, 15, 0], [z.x - 5, z.y - 5, 0, 1],
  ];
  for (const [x, y, i, v] of cases) assert.deepEqual(sculptAt(z, x, y), { i, v }, `${x},${y}`);
});

test('CONSOLE: the fields span 200…8000 Hz, drive 1…2.5, chamber and echo', () => {
  const z = { x: 100, y: 100, w: 200, h: 100 };
  assert.deepEqual(apertureAt(z, 100, 200), { cutoff: 200, drive: 1 });
  assert.deepEqual(apertureAt(z, 300, 100), { cutoff: 8000, drive: 2.5 });
  assert.equal(apertureAt(z, 200, 150).cutoff, 1265);
  const xy = apertureXY(2600, 1.15);
  assert.ok(near(xy.x, Math.log(13) / Math.log(40)) && near(xy.y, 0.1));
  assert.deepEqual(spaceAt(z, 150, 150), { chamber: 0.25, echo: 0.3 });
  // The mixer's star and its point invert each other.
  const m = { x: 40, y: 500, w: 800, h: 110 };
  const voice = { pan: 0.25, level: 0.5 };
  const p = mixerStar(m, voice);
  const back = mixerAt(m, p.x, p.y);
  assert.ok(near(back.pan, 0.25) && near(back.level, 0.5));
  assert.equal(voiceReadout({ id: 'A', on: true, pan: 0.25, level: 0.5 }), 'A R0.25 0.50');
  assert.equal(voiceReadout({ id: 'C', on: false, pan: 0, level: 0.14 }), 'C ·muted C 0.14');
});

test('CYCLE: a press paints by its height in the lane', () => {
  const L = cycleLayout(1000, 700);
  const top = L.grid.y + 2 * L.rh;
  const cases = [[0.05, 1], [0.4, 0.67], [0.3, 0.67], [0.8, 0.34], [0.98, 0.34]];
  for (const [f, v] of cases) assert.ok(near(paintValue(L, 2, top + f * L.rh), v, 0.004), `at ${f}`);
  assert.deepEqual(cellAt(L, L.grid.x + 3.5 * L.cw, top + 1), { c: 3, r: 2 });
  assert.deepEqual(cellAt(L, L.grid.x + L.grid.w + 40, L.grid.y - 40), { c: 15, r: 0 });
});

test('CHAIN: fader laws round-trip, the filter sets whole hertz and reads short', () => {
  const [filter, resonance, drive] = CHAIN_STAGES;
  assert.equal(stageValue(filter, 0.5), 1265);
  assert.equal(stageText(filter, 1264.912), '1.3k Hz');
  assert.equal(stageText(filter, 420.7), '421 Hz');
  assert.equal(stageText(CHAIN_STAGES[4], 0.18), '0.18');
  assert.equal(stageText(resonance, 0.8), '0.8 Q');
  for (const stage of CHAIN_STAGES) {
    for (const u of [0, 0.3, 1]) assert.ok(near(stagePosition(stage, stageValue(stage, u)), u, 1e-3), `${stage.label} ${u}`);
  }
  assert.equal(stagePosition(drive, 7), 1);
  assert.equal(stagePosition(filter, 50), 0);
  const L = chainLayout(1400, 900);
  assert.ok(L.xs[1] - L.xs[0] > 2 * 46, 'a press between columns can grab nothing');
});

test('SPATIAL: the head placement, its inverse and the spread of suite tones', () => {
  const R = 300;
  const loud = headPlacement(500, 500, R, 0, 0.67);
  assert.ok(near(loud.d, 0.18 * R) && near(loud.x, 500) && near(loud.y, 500 - 0.18 * R));
  const right = headPlacement(500, 500, R, 1, 0);
  assert.ok(near(right.d, R) && near(right.x, 500 + R * Math.sin(Math.PI / 3)));
  assert.ok(near(headPlacement(0, 0, R, 5, 0).x, right.x - 500), 'pan clamps to ±1');
  for (const pan of [-1, -0.4, 0, 0.25, 0.8]) {
    const p = headPlacement(500, 500, R, pan, 0.2);
    assert.equal(panFromDrag(500, p.x, p.d), pan, `pan ${pan}`);
  }
  assert.equal(panFromDrag(500, 510, 10), 0.24, 'a spot near the head reads its drag over 40 px at least');
  assert.equal(spreadFromPan(2, 0.7), null);
  assert.equal(spreadFromPan(4, 0.7), 0.7);
  assert.equal(spreadFromPan(0, 0.35), 0, 'the far side asks for no spread');
  assert.equal(spreadFromPan(1, -0.3), 0.6);
});

test('SPATIAL: sources keep the state order: bank voices, suite tones, notes', () => {
  const audio = {
    suiteActive: true, suiteSpread: 0.5, suiteFreqs: [100, 150, 200],
    voices: [{ on: true, freq: 136.1, level: 0.5, pan: 0.2 }, { on: false, freq: 204, level: 0.2, pan: 0 }, { on: true, freq: 272, level: 0.4, pan: -0.5 }],
  };
  const voices = [{ level: 0.15 }, { level: 0.12 }, { level: 0.4 }, { level: 0.4 }, { level: 0.4 }, { freq: 440, level: 0.3 }];
  const s = spatialSources(audio, { t: 0, voices });
  assert.deepEqual(s.map((x) => x.key), ['bank:0', 'bank:2', 'suite:0', 'suite:1', 'suite:2', 'note:5']);
  assert.ok(near(s[0].level, 0.15) && near(s[0].pan, 0.2), 'the first voice is ducked and does not drift');
  assert.equal(s[1].setPan, -0.5);
  assert.ok(near(s[2].pan, -0.5) && near(s[4].pan, 0));
  assert.equal(s[2].level, 0.4);
  assert.equal(s[5].pan, 0);
});
