import { test } from 'node:test';
import assert from 'node:assert/strict';
import { benchHarness, MemoryStorage, manifestResponse, settle } from './controls-harness.js';
import { BENCH_PAGES, SECTIONS, clampBenchPage, WAVES, BEAT_BANDS, buildControls } from '../../../../web/src/controls/bench/controls.js';
import { stepFrequency, cutoffAt, cutoffText, seanceReadingLine, meterReading } from '../../../../web/src/controls/bench/bench-math.js';
import { derive, resolve, BANKS } from '../../../../web/src/composition/vororuz.js';
import { LIB_KEY } from '../../../../web/src/catalogue/library.js';
import { WEB_DEMO_MATERIAL_ALLOWLIST } from '../../../../web/src/foundation/profile.js';
import { keptLine } from '../../../../web/src/controls/bench/play.js';

const run = async (opts, fn) => {
  const h = benchHarness(opts);
  try {
    await fn(h);
  } finally {
    h.close();
  }
};

test('the tables: five pages, fifteen sections in order, nine waves, seven bands', () => {
  assert.deepEqual(BENCH_PAGES.map((p) => p.id), ['play', 'voices', 'chain', 'field', 'bank']);
  assert.equal(SECTIONS.length, 15);
  assert.deepEqual(SECTIONS.map((s) => s.label).slice(0, 3), ['EXPERIENCES', 'SÉANCE', 'HARMONIC SUITES']);
  assert.deepEqual(WAVES.map((w) => w.label), ['SIN', 'TRI', 'SAW', 'SQR', 'HRM', 'GLS', 'VOX', 'PRO', 'SCP']);
  assert.deepEqual(BEAT_BANDS.map((b) => b.rate), [0, 2, 6, 7.83, 10, 20, 40]);
  for (const [id, page] of [['mixer', 'play'], [null, 'play'], ['bank', 'bank'], ['__proto__', 'play']]) assert.equal(clampBenchPage(id), page);
});

test('a stored page "mixer" opens PLAY; VOICES is stored and shows only its two sections, folds untouched', async () => {
  const storage = new MemoryStorage({ 'rararevi.benchPage': 'mixer', 'rararevi.folded': '["BEAT"]' });
  await run({ storage }, (h) => {
    h.build();
    assert.deepEqual(h.visible(), ['EXPERIENCES', 'SÉANCE', 'VORORUZ', 'BREATH CLOCK']);
    assert.equal(h.root.querySelector('.bench-page.lit').textContent, 'PLAY');
    assert.equal(h.root.querySelector('.bench-page-note').textContent, 'experiences · séance · pandora · breath');
    h.root.querySelector('.bench-page[data-page="voices"]').click();
    assert.equal(storage.getItem('rararevi.benchPage'), 'voices');
    assert.deepEqual(h.visible(), ['OSCILLATOR BANK', 'BEAT']);
    assert.equal(storage.getItem('rararevi.folded'), '["BEAT"]');
    assert.ok(h.section('beat').classList.contains('folded'));
    h.bench.setPage('chain');
    assert.deepEqual(h.visible(), ['TIMBRE', 'INPUT · MATERIAL INTO THIS FIELD']);
  });
});

test('folding TIMBRE is stored with the other folds and holds at the next build; the chip never folds', async () => {
  const storage = new MemoryStorage({ 'rararevi.folded': '["VORORUZ"]' });
  await run({ storage }, (h) => {
    h.build();
    const head = h.section('timbre').querySelector('.bench-head');
    assert.equal(head.querySelector('.bench-fold').textContent, '▾');
    head.click();
    assert.deepEqual(JSON.parse(storage.getItem('rararevi.folded')).sort(), ['TIMBRE', 'VORORUZ']);
    h.build();
    const again = h.section('timbre');
    assert.ok(again.classList.contains('folded'));
    assert.equal(again.querySelector('.bench-body').hidden, true);
    assert.equal(again.querySelector('.bench-fold').textContent, '▸');
    const chip = h.section('beat').querySelector('.bench-chip');
    assert.equal(chip.textContent, 'ENTRAINMENT');
    assert.match(chip.title, /stereo transducers/);
    chip.click();
    assert.equal(h.section('beat').classList.contains('folded'), false);
  });
});

test('a bench handed its own storage keeps the page and the folds there, not in the page\'s', async () => {
  const pageWide = new MemoryStorage();
  const own = new MemoryStorage({ 'rararevi.benchPage': 'chain' });
  await run({ storage: pageWide }, (h) => {
    const bench = buildControls(h.root, h.audio, h.breath, h.suite, h.arranger, null, () => {}, () => {}, null, { storage: own });
    assert.deepEqual(h.visible(), ['TIMBRE', 'INPUT · MATERIAL INTO THIS FIELD']);
    h.section('timbre').querySelector('.bench-head').click();
    bench.setPage('bank');
    assert.equal(own.getItem('rararevi.benchPage'), 'bank');
    assert.equal(own.getItem('rararevi.folded'), '["TIMBRE"]');
    assert.equal(pageWide.getItem('rararevi.benchPage'), null);
    assert.equal(pageWide.getItem('rararevi.folded'), null);
  });
});

test('storage that cannot be read gives PLAY and no folds; failed writes leave the choice for the run', async () => {
  await run({ storage: 'throws' }, (h) => {
    h.build();
    assert.deepEqual(h.visible(), ['EXPERIENCES', 'SÉANCE', 'VORORUZ', 'BREATH CLOCK']);
    assert.equal(h.root.querySelectorAll('.bench-section.folded').length, 0);
    h.root.querySelector('.bench-page[data-page="bank"]').click();
    assert.deepEqual(h.visible(), ['PLANETARY SERIES', 'MERIDIAN SERIES', 'SOLFEGGIO SERIES']);
    h.section('planetary').querySelector('.bench-head').click();
    assert.ok(h.section('planetary').classList.contains('folded'));
  });
  const refusing = new MemoryStorage();
  refusing.failWrites = true;
  await run({ storage: refusing }, (h) => {
    h.build();
    h.root.querySelector('.bench-page[data-page="field"]').click();
    assert.equal(h.visible()[0], 'HARMONIC SUITES');
  });
});

test('frequency steps: "+" never lowers, "−" never raises, within 30 Hz and the bank ceiling', async () => {
  const cases = [[880, 1, 880], [30.2, -1, 30], [1000, 1, 1000], [1000, -1, 999.5], [136.1, 1, 136.6], [879.8, 1, 880]];
  for (const [from, dir, to] of cases) assert.equal(stepFrequency(from, dir), to, `${from} ${dir}`);
  await run({}, (h) => {
    h.audio.setVoice(0, { freq: 1000 });
    h.audio.setVoice(1, { freq: 880 });
    h.build();
    const [blockA, blockB] = h.section('oscillators').querySelectorAll('.bench-osc');
    const plus = (block) => [...block.querySelectorAll('button')].find((b) => b.textContent === '+');
    const minus = (block) => [...block.querySelectorAll('button')].find((b) => b.textContent === '−');
    plus(blockA).click();
    assert.equal(h.audio.voices[0].freq, 1000);
    minus(blockA).click();
    assert.equal(h.audio.voices[0].freq, 999.5);
    assert.equal(h.field.state.carrier.freqHz, 999.5, 'the carrier goes through the store');
    assert.equal(blockA.querySelector('.bench-value').textContent, '999.50');
    plus(blockB).click();
    assert.equal(h.audio.voices[1].freq, 880);
    assert.ok(h.carrierCalls >= 3);
  });
});

test('voice rows: mute toggle, waves and pan through the store, repainted from the engine', async () => {
  await run({}, (h) => {
    h.build();
    const block = h.section('oscillators').querySelectorAll('.bench-osc')[1];
    const toggle = block.querySelector('.bench-osc-toggle');
    toggle.click();
    assert.equal(h.audio.voices[1].on, false);
    assert.equal(toggle.textContent, 'MUTED');
    [...block.querySelectorAll('button')].find((b) => b.textContent === 'GLS').click();
    assert.equal(h.audio.voices[1].wave, 'glass');
    const pan = [...block.querySelectorAll('.bench-slider')].find((r) => r.textContent.startsWith('PAN'));
    const input = pan.querySelector('input');
    input.value = '-35';
    input.dispatchEvent(new h.win.Event('input'));
    assert.equal(h.audio.voices[1].pan, -0.35);
    assert.equal(pan.querySelector('.bench-slider-value').textContent, 'L0.35');
    h.audio.setVoice(1, { freq: 300 });
    h.bench.refreshVoices();
    assert.equal(block.querySelector('.bench-value').textContent, '300.00');
  });
});

test('CUTOFF 50 sends 1265 Hz shown 1.3k, 0 sends 200 shown 200; echo 0.4 s lights no time', async () => {
  assert.equal(cutoffAt(50), 1265);
  assert.equal(cutoffText(999), '999');
  await run({}, (h) => {
    h.audio.setEchoTime(0.4);
    h.build();
    const cutoff = h.slider('timbre', 'CUTOFF');
    cutoff.move(50);
    assert.equal(h.audio.cutoff, 1265);
    assert.equal(cutoff.text, '1.3k');
    cutoff.move(0);
    assert.equal(h.audio.cutoff, 200);
    assert.equal(cutoff.text, '200');
    assert.deepEqual(h.lit('timbre').filter((t) => t.endsWith(' MS')), []);
    h.button('timbre', '500 MS').click();
    assert.equal(h.audio.echoTime, 0.5);
    assert.deepEqual(h.lit('timbre').filter((t) => t.endsWith(' MS')), ['500 MS']);
    h.slider('timbre', 'RES').move(25);
    assert.equal(h.audio.resonance, 2.5);
    assert.equal(h.slider('timbre', 'RES').text, '2.5');
    h.slider('timbre', 'UNISON').move(12);
    assert.equal(h.audio.detune, 12);
    assert.equal(h.slider('timbre', 'UNISON').text, '12¢');
  });
});

test('beat bands light on the rate to two decimals: 7.83 lights SCHU 7.83, 7.835 nothing', async () => {
  await run({}, (h) => {
    for (const [rate, lit] of [[7.83, ['SCHU 7.83']], [7.835, []], [0, ['OFF']], [10, ['α 10.00']]]) {
      h.audio.beat = rate;
      h.build();
      assert.deepEqual(h.lit('beat').filter((t) => !['BIN', 'MONO', 'ISO'].includes(t)), lit, String(rate));
    }
    h.button('beat', 'ISO').click();
    assert.equal(h.audio.beatMode, 'isochronic');
    assert.equal(h.section('beat').querySelector('.bench-note').textContent, 'the carrier gated at the beat rate — audible on any speaker');
  });
});

test('séance: 45 minutes once chosen is the lit one; BEGIN/END and the readout follow the engine at tick', async () => {
  const engine = { active: false, status() { return this.active ? 'DESCENTE · 00:01 / 45:00 · MVT 1/4 · BEAT 8.0 Hz' : null; } };
  const desk = { state: { protocolId: null, minutes: 20, vector: null }, engine, readings: 0, takeReading() { this.readings += 1; }, toggle() { engine.active = !engine.active; } };
  await run({ seanceCtl: desk }, async (h) => {
    h.build();
    h.button('seance', '45 MIN').click();
    assert.equal(desk.state.minutes, 45);
    assert.deepEqual(h.lit('seance'), ['45 MIN']);
    assert.equal(h.section('seance').querySelector('.bench-reading').textContent, 'UNREAD — the séance will use the neutral vector');
    h.button('seance', 'BEGIN').click();
    assert.equal(engine.active, true);
    assert.ok(h.buttons('seance').some((b) => b.textContent === 'END SÉANCE'));
    engine.active = false;
    h.bench.tick();
    assert.equal(h.section('seance').querySelector('.bench-readout').textContent, '—');
    assert.ok(h.buttons('seance').some((b) => b.textContent === 'BEGIN'));
    h.button('seance', 'READ ROOM').click();
    await settle();
    assert.equal(desk.readings, 1);
  });
});

test('the reading line shows the local hour and minute of the reading', () => {
  const tz = process.env.TZ;
  process.env.TZ = 'Asia/Kolkata';
  try {
    const line = seanceReadingLine({ takenAt: '2026-01-02T10:15:00.000Z', motility: 0.123, lux: 0.4, respiration: null });
    assert.equal(line, 'READ 15:45 · MOT 0.12 · LUX 0.40 · RESP unresolved');
    assert.equal(seanceReadingLine({ takenAt: 'soon', motility: 1, lux: 1, respiration: 12 }), 'READ · MOT 1.00 · LUX 1.00 · RESP 12/min');
    assert.equal(seanceReadingLine({ takenAt: null, motility: 0, lux: 0.5, respiration: null }), 'READ · MOT 0.00 · LUX 0.50 · RESP unresolved');
  } finally {
    if (tz === undefined) delete process.env.TZ;
    else process.env.TZ = tz;
  }
});

test('VORORUZ: choosing a bank resets INTENTION to its default and lays the field down there', async () => {
  await run({}, (h) => {
    h.build();
    h.button('vororuz', 'DÉRIVE').click();
    h.slider('vororuz', 'INTENTION').move(80);
    assert.equal(h.slider('vororuz', 'INTENTION').text, '80');
    h.button('vororuz', 'REPOS').click();
    assert.equal(BANKS.repos.intention, 40);
    assert.equal(h.slider('vororuz', 'INTENTION').input.value, '40');
    const readout = h.section('vororuz').querySelector('.bench-readout').textContent;
    const hex = /#([0-9a-f]{8})/.exec(readout)[1];
    const r = resolve(derive('repos', parseInt(hex, 16)), 40);
    assert.equal(h.audio.cutoff, r.cutoff);
    assert.equal(h.audio.suiteSpread, r.spread);
    assert.equal(h.suite.clockMode, r.clock);
    assert.equal(h.suite.suite.id, r.suiteId);
    assert.equal(h.audio.voices[0].wave, 'prophet');
    assert.equal(h.audio.voices[1].on, false);
    assert.deepEqual(h.audio.ambienceList().map((l) => [l.id, l.level]), [[r.layer.id, r.layerLevel]]);
  });
});

test('KEEP files the field as a saved session; a refused write shows the failure line', async () => {
  const storage = new MemoryStorage();
  await run({ storage }, (h) => {
    h.build();
    h.button('vororuz', 'KEEP').click();
    assert.equal(storage.getItem(LIB_KEY), null, 'nothing without a field');
    h.button('vororuz', 'CLARTÉ').click();
    h.button('vororuz', 'KEEP').click();
    const [entry] = JSON.parse(storage.getItem(LIB_KEY));
    assert.match(entry.id, /^pan-clarte-[0-9a-f]{8}$/);
    assert.equal(entry.kind, 'compose');
    assert.equal(entry.config.suiteWave, 'prophet');
    const readout = h.section('vororuz').querySelector('.bench-readout');
    assert.equal(readout.textContent, `KEPT · ${entry.code} — filed in the library under SAVED`);
    storage.failWrites = true;
    h.button('vororuz', 'VARY').click();
    h.button('vororuz', 'KEEP').click();
    assert.equal(readout.textContent, 'COULD NOT SAVE — LOCAL STORAGE UNAVAILABLE');
  });
});

test('KEEP in the public demo says the field is kept on this device, since the demo lists no kept fields', () => {
  assert.equal(keptLine('PAN-CLARTE-0A1B2C3D', 'web-demo'), 'KEPT · PAN-CLARTE-0A1B2C3D — kept on this device; the demo lists no kept fields');
  for (const id of ['full', 'player']) assert.equal(keptLine('X', id), 'KEPT · X — filed in the library under SAVED', id);
});

test('VORORUZ: a chamber that fails to load is told in the readout, unless another field has been laid down since', async () => {
  await run({}, async (h) => {
    h.build();
    const loads = [];
    h.audio.setChamberIR = () => new Promise((_, reject) => { loads.push(reject); });
    h.audio.ambienceAdd = async () => true;
    const readout = h.section('vororuz').querySelector('.bench-readout');
    h.button('vororuz', 'RITUEL').click();
    h.button('vororuz', 'VARY').click();
    const hex = /#([0-9a-f]{8})/.exec(readout.textContent)[1];
    loads[0](new Error('offline'));
    await settle();
    assert.match(readout.textContent, new RegExp(`#${hex}`), 'the earlier field\'s failure leaves the readout alone');
    loads[1](new Error('offline'));
    await settle();
    const chamber = derive('rituel', parseInt(hex, 16)).chamber.toUpperCase();
    assert.equal(readout.textContent, `CHAMBER ${chamber} COULD NOT BE LOADED — THE FIELD KEEPS THE ROOM IT HAD`);
  });
});

const LAYERS = [
  { id: 'dawn-chorus', file: 'dawn_chorus.ogg', label: 'DAWN CHORUS', group: 'NATURE', origin: 'generated', note: 'birds' },
  { id: 'pink-soft', file: 'pink_noise_soft.ogg', label: 'PINK', group: 'NOISE', origin: 'generated', note: 'pink' },
  { id: 'brown-smooth', file: 'brown_noise_smoothed.ogg', label: 'BROWN', group: 'NOISE', origin: 'generated', note: 'brown' },
  { id: 'prophet-grave', file: 'prophet_grave.ogg', label: 'PAD', group: 'PLAYED', origin: 'generated', note: 'pad', role: 'played' },
];

// Layers that load at once, so the section's state follows the clicks.
function instantLayers(audio) {
  const map = new Map();
  const added = [];
  audio.ambienceAdd = async (id, url, level) => { added.push(id); map.set(id, { id, url, level }); return true; };
  audio.ambienceRemove = (id) => { map.delete(id); };
  audio.ambienceSetLevel = (id, level) => { if (map.has(id)) map.get(id).level = level; };
  audio.ambienceClear = () => map.clear();
  audio.ambienceList = () => [...map.values()];
  return added;
}

test('FIELD LIBRARY: groups, toggles and faders; a manifest that fails is tried again at the next build', async () => {
  let answer = null;
  await run({ fetcher: async () => { if (!answer) throw new Error('offline'); return answer; } }, async (h) => {
    instantLayers(h.audio);
    h.build();
    await settle();
    assert.equal(h.section('library').querySelector('.bench-body').children.length, 0);
    answer = manifestResponse(LAYERS);
    h.build();
    await settle();
    const labels = [...h.section('library').querySelectorAll('.bench-label')].map((x) => x.textContent);
    assert.deepEqual(labels, ['NATURE', 'NOISE']);
    assert.deepEqual(h.buttons('library').map((b) => b.textContent), ['DAWN CHORUS', 'PINK', 'BROWN']);
    h.button('library', 'PINK').click();
    await settle();
    assert.deepEqual(h.lit('library'), ['PINK']);
    const fader = h.slider('library', 'PINK');
    fader.move(30);
    assert.equal(h.audio.ambienceList()[0].level, 0.3);
    h.button('library', 'PINK').click();
    assert.deepEqual(h.audio.ambienceList(), []);
    // A layer laid down elsewhere since the render: the click acts on the engine's list.
    await h.audio.ambienceAdd('brown-smooth', 'assets/bank/brown_noise_smoothed.ogg', 0.5);
    h.button('library', 'BROWN').click();
    assert.deepEqual(h.audio.ambienceList(), []);
    const before = h.fetched.length;
    h.build();
    await settle();
    assert.equal(h.fetched.length, before, 'kept for the page once fetched');
  });
});

test('web-demo: only allowed layers are shown and VORORUZ never adds one outside the allowlist', async () => {
  await run({ url: 'http://localhost/web/index.html?profile=web-demo', fetcher: async () => manifestResponse(LAYERS) }, async (h) => {
    const added = instantLayers(h.audio);
    h.build();
    await settle();
    assert.deepEqual(h.buttons('library').map((b) => b.textContent), ['DAWN CHORUS', 'BROWN']);
    h.button('vororuz', 'REPOS').click();
    for (let i = 0; i < 24; i += 1) h.button('vororuz', 'VARY').click();
    await settle();
    assert.ok(added.length > 0, 'the allowed REPOS layer is laid down at least once');
    for (const id of added) assert.ok(WEB_DEMO_MATERIAL_ALLOWLIST.includes(id), id);
  });
});

test('a calibration reference tunes the bank, lights itself alone and repaints the rows', async () => {
  await run({}, (h) => {
    h.build();
    const sol = h.buttons('planetary')[0];
    sol.click();
    assert.deepEqual(h.audio.voices.map((v) => v.freq), [126.22, 189.33, 252.44]);
    assert.equal(h.audio.voices[0].level, 0.5);
    assert.equal(h.root.querySelectorAll('.bench-ref.lit').length, 1);
    h.buttons('solfeggio')[4].click();
    assert.deepEqual([...h.root.querySelectorAll('.bench-ref.lit')].map((b) => b.textContent), ['MI · 528528.00 Hz']);
    assert.equal(h.section('oscillators').querySelector('.bench-value').textContent, '528.00');
  });
});

test('the real pad: a refusal re-enables the button and says why', async () => {
  await run({}, async (h) => {
    h.audio.setProphetReal = async () => { throw new Error('the anchor did not load'); };
    h.build();
    const real = h.button('oscillators', 'CARRIER · SYNTH');
    real.click();
    assert.equal(real.disabled, true);
    await settle();
    assert.equal(real.disabled, false);
    assert.equal(real.textContent, 'CARRIER · SYNTH');
    assert.equal(h.section('oscillators').querySelector('.bench-status').textContent, 'REAL PAD COULD NOT LOAD · the anchor did not load');
  });
});

test('tick: the breath meter, the suite readout; flashBeat restarts the TAP lamp', async () => {
  await run({}, (h) => {
    h.build();
    h.breath.value = 0.5;
    h.bench.tick();
    assert.equal(h.section('breath').querySelector('.bench-meter-fill').style.transform, 'scaleX(0.500)');
    h.suite.select('noct-1');
    h.bench.tick();
    assert.match(h.section('suites').querySelector('.bench-readout').textContent, /· 1\/\d+ ·/);
    h.bench.flashBeat(true);
    const tap = h.button('suites', 'TAP');
    assert.ok(tap.classList.contains('beat-accent'));
    h.bench.flashBeat(false);
    assert.ok(tap.classList.contains('beat') && !tap.classList.contains('beat-accent'));
  });
});

test('experiences start through the page; the meter reads in dB', async () => {
  assert.deepEqual(meterReading(0.5), { width: 100, hot: false, text: '-6 dB' });
  assert.equal(meterReading(0).text, '—');
  await run({}, (h) => {
    h.build();
    const b = h.buttons('experiences')[0];
    b.dispatchEvent(new h.win.Event('mouseenter'));
    assert.equal(h.section('experiences').querySelector('.bench-preview-line').textContent, 'DEEP · Δ 2 Hz · 136.1 Hz');
    b.click();
    assert.equal(h.started[0].id, 'deep-delta');
  });
});
