// The FIELD page's sections: HARMONIC SUITES, ARRANGEMENT, ARPEGGIATOR and FIELD LIBRARY.
import { FAMILIES, SUITE_CLOCKS, familySuites } from '../../composition/suites.js';
import { ARP_DIRS, ARP_RATES } from '../../composition/arranger.js';
import { setText, quietly } from './dom.js';
import { signedSemitones } from './bench-math.js';

const SUITE_WAVES = Object.freeze([
  ['HRM', 'harmonic'], ['GLS', 'glass'], ['VOX', 'vox'], ['PRO', 'prophet'], ['SIN', 'sine'], ['SCP', 'sculpt'],
]);
const COMPLEXITY = Object.freeze([
  'field pad alone', '+ bass root', '+ figuration (quarters)', 'figuration in eighths', 'figuration in triplets',
]);
const STEMS = Object.freeze([['FIELD', 'field'], ['BASS', 'bass'], ['FIGURE', 'figure'], ['PEDAL', 'pedal'], ['AIR', 'air']]);

export function buildSuites(c, body) {
  const { el, button, grid, lit, slider, label } = c.kit;
  const { suite, audio } = c;
  let family = (suite.suite && suite.suite.family) || 'noct';
  const familyButtons = FAMILIES.map((f) => {
    const b = button(f.label, { title: f.name });
    b.addEventListener('click', () => {
      family = f.id;
      renderList();
    });
    return { b, id: f.id };
  });
  const off = button('OFF');
  off.addEventListener('click', () => {
    suite.select(null);
    lightList();
  });
  const draw = button('DRAW', { title: 'draw a random suite from the whole library' });
  draw.addEventListener('click', () => {
    const drawn = suite.draw();
    if (drawn) family = drawn.family;
    renderList();
  });
  const list = el('div', 'bench-suite-list');
  let listButtons = [];
  function lightList() {
    const id = suite.suite ? suite.suite.id : null;
    lit(off, id === null);
    for (const x of listButtons) lit(x.b, x.id === id);
  }
  function renderList() {
    for (const x of familyButtons) lit(x.b, x.id === family);
    listButtons = familySuites(family).map((s) => {
      const b = button('', { cls: 'bench-suite' });
      b.append(el('span', 'bench-suite-name', s.name), el('span', 'bench-suite-meta', `${s.chords.length} · ${s.note}`));
      b.addEventListener('click', () => {
        suite.select(s.id);
        lightList();
      });
      return { b, id: s.id };
    });
    list.replaceChildren(...listButtons.map((x) => x.b));
    lightList();
  }
  renderList();

  const clockButtons = SUITE_CLOCKS.map((k) => {
    const b = button(k.label);
    b.addEventListener('click', () => {
      suite.setClock(k.mode);
      for (const x of clockButtons) lit(x.b, x.mode === k.mode);
    });
    return { b, mode: k.mode };
  });
  for (const x of clockButtons) lit(x.b, x.mode === suite.clockMode);

  const bpm = el('span', 'bench-value', String(suite.bpm));
  const showBpm = () => setText(bpm, String(suite.bpm));
  const bpmDown = button('−', { onClick: () => { suite.setBpm(suite.bpm - 2); showBpm(); } });
  const bpmUp = button('+', { onClick: () => { suite.setBpm(suite.bpm + 2); showBpm(); } });
  const tap = button('TAP', { title: 'tap the tempo', cls: 'bench-tap' });
  tap.addEventListener('click', () => { suite.tap(); showBpm(); });
  const click = button('CLICK');
  lit(click, suite.click);
  click.addEventListener('click', () => { suite.click = !suite.click; lit(click, suite.click); });

  const pitch = el('span', 'bench-value', signedSemitones(suite.pitch));
  const stepPitch = (d) => { suite.setPitch(suite.pitch + d); setText(pitch, signedSemitones(suite.pitch)); };
  const pitchDown = button('−', { onClick: () => stepPitch(-1) });
  const pitchUp = button('+', { onClick: () => stepPitch(1) });

  const waveButtons = SUITE_WAVES.map(([text, wave]) => {
    const b = button(text, { title: wave });
    b.addEventListener('click', () => {
      audio.setSuiteWave(wave);
      for (const x of waveButtons) lit(x.b, x.wave === audio.suiteWave);
    });
    return { b, wave };
  });
  for (const x of waveButtons) lit(x.b, x.wave === audio.suiteWave);

  const spread = slider('SPREAD', {
    min: 0, max: 100, value: Math.round(audio.suiteSpread * 100),
    onInput: (v) => { c.send('spatial', 'spread', v / 100); spread.show(audio.suiteSpread.toFixed(2)); },
  });
  spread.show(Number(audio.suiteSpread).toFixed(2));
  const readout = el('div', 'bench-readout', suite.currentLabel() || '—');

  body.append(
    grid('bench-grid-4', familyButtons.map((x) => x.b)), grid('bench-grid-2', [off, draw]), list,
    label('CLOCK'), grid('bench-grid-4', clockButtons.map((x) => x.b)),
    label('BPM'), grid('bench-row', [bpmDown, bpm, bpmUp, tap, click]),
    label('PITCH'), grid('bench-row', [pitchDown, pitch, pitchUp]),
    label('VOICE'), grid('bench-grid-6', waveButtons.map((x) => x.b)),
    spread.row, readout,
  );
  return {
    tap,
    tick() { setText(readout, suite.currentLabel() || '—'); },
  };
}

export function buildArrangement(c, body) {
  const { button, grid, lit, slider } = c.kit;
  const { arranger, audio } = c;
  const buttons = COMPLEXITY.map((title, i) => {
    const n = i + 1;
    const b = button(`C${n}`, { title });
    b.addEventListener('click', () => {
      arranger.setComplexity(n);
      for (const x of buttons) lit(x.b, x.n === arranger.complexity);
    });
    return { b, n };
  });
  for (const x of buttons) lit(x.b, x.n === arranger.complexity);
  const stems = STEMS.map(([text, name]) => {
    const s = slider(text, {
      min: 0, max: 100, value: Math.round(audio.stems[name] * 100),
      onInput: (v) => { audio.setStemVolume(name, v / 100); s.show(Number(audio.stems[name]).toFixed(2)); },
    });
    s.show(Number(audio.stems[name]).toFixed(2));
    return s.row;
  });
  body.append(grid('bench-grid-5', buttons.map((x) => x.b)), ...stems);
}

export function buildArpeggiator(c, body) {
  const { button, grid, lit, slider, note } = c.kit;
  const { arranger } = c;
  const group = (items, key, labelOf) => {
    const list = items.map((value) => {
      const b = button(labelOf(value));
      b.addEventListener('click', () => {
        arranger.setArp({ [key]: value });
        for (const x of list) lit(x.b, x.value === arranger.arp[key]);
      });
      return { b, value };
    });
    for (const x of list) lit(x.b, x.value === arranger.arp[key]);
    return grid('bench-grid-4', list.map((x) => x.b));
  };
  const rates = new Map(ARP_RATES.map((r) => [r.subdiv, r.label]));
  const gate = slider('GATE', {
    min: 20, max: 150, value: Math.round(arranger.arp.gate * 100),
    onInput: (v) => { arranger.setArp({ gate: v / 100 }); gate.show((v / 100).toFixed(2)); },
  });
  gate.show(Number(arranger.arp.gate).toFixed(2));
  body.append(
    group(ARP_DIRS, 'dir', (d) => d),
    group(ARP_RATES.map((r) => r.subdiv), 'subdiv', (s) => rates.get(s)),
    group([1, 2], 'span', (n) => `${n} OCT`),
    gate.row,
    note('sounds from complexity C3 · pulsed by the BPM'),
  );
}

// The bank manifest, fetched once for the page; a failed fetch is tried again at the next build.
const manifestSlot = { layers: null, pending: null };

function loadManifest(fetcher = (url) => globalThis.fetch(url)) {
  if (manifestSlot.layers) return Promise.resolve(manifestSlot.layers);
  if (!manifestSlot.pending) {
    manifestSlot.pending = Promise.resolve()
      .then(() => fetcher('assets/bank/manifest.json'))
      .then((r) => (r && r.ok ? r.json() : null))
      .then((m) => {
        if (!m || !Array.isArray(m.layers)) throw new Error('no manifest');
        manifestSlot.layers = m.layers.filter((l) => l && typeof l.id === 'string' && typeof l.file === 'string');
        return manifestSlot.layers;
      })
      .catch(() => null)
      .finally(() => { manifestSlot.pending = null; });
  }
  return manifestSlot.pending;
}

/** Forgets the manifest (tests start each page afresh). */
export function forgetManifest() {
  manifestSlot.layers = null;
  manifestSlot.pending = null;
}

const text = (v) => (typeof v === 'string' ? v : '');

export function buildFieldLibrary(c, body) {
  const { button, lit, slider, label, note, grid } = c.kit;
  const { audio } = c;
  let layers = null;
  function render() {
    if (!layers) {
      body.replaceChildren();
      return;
    }
    const shown = layers.filter((l) => l.role !== 'played' && c.allowed(l.id));
    const active = new Map(audio.ambienceList().map((a) => [a.id, a]));
    const groups = new Map();
    for (const l of shown) {
      const g = text(l.group);
      if (!groups.has(g)) groups.set(g, []);
      groups.get(g).push(l);
    }
    const parts = [];
    for (const [g, members] of groups) {
      parts.push(label(g));
      parts.push(grid('bench-grid-2', members.map((l) => {
        const b = button(text(l.label) || l.id, { title: `${text(l.note)} · ${text(l.origin)}` });
        lit(b, active.has(l.id));
        b.addEventListener('click', () => {
          // The engine's list at the click, not at the render: another section may have
          // laid a layer down since.
          if (audio.ambienceList().some((a) => a.id === l.id)) audio.ambienceRemove(l.id);
          else quietly(() => audio.ambienceAdd(l.id, `assets/bank/${l.file}`, 0.5)).then(() => { if (c.current()) render(); });
          render();
        });
        return b;
      })));
    }
    const names = new Map(layers.map((l) => [l.id, text(l.label)]));
    for (const a of audio.ambienceList()) {
      const f = slider(names.get(a.id) || a.id, {
        min: 0, max: 100, value: Math.round(a.level * 100),
        onInput: (v) => { audio.ambienceSetLevel(a.id, v / 100); f.show((v / 100).toFixed(2)); },
      });
      // A layer that could not load stays listed, silent, and says so.
      f.show(a.failed ? 'FAILED TO LOAD' : Number(a.level).toFixed(2));
      parts.push(f.row);
    }
    parts.push(note('layers stack · every entry names its origin · they ride the TAPE, not the plate loop'));
    body.replaceChildren(...parts);
  }
  render();
  loadManifest(c.fetcher).then((l) => {
    if (!l || !c.current()) return;
    layers = l;
    render();
  });
  return { render };
}
