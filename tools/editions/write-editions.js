#!/usr/bin/env node
// Writes the built-in edition with the instrument's own sealing code, so its token always
// carries the running engine contract. Leaves the file alone when it is already current.
// Usage: node tools/editions/write-editions.js [output folder, default web/editions]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { sealMoment } from '../../web/src/seal/moment.js';
import { ENGINE } from '../../web/src/seal/engine-contract.js';
import { playerV1Climate } from '../../web/src/player/climates.js';
import { MOMENT_FORMAT, DOCUMENT_VERSION } from '../../web/src/player/edition.js';

const SEALED = 1754265600000;

export const KESTRINE_RECIPE = {
  v: 2,
  material: 'none',
  figure: 'STILL',
  played: { instrument: 'prophet1', mode: 'free', chord: null },
  voices: [
    { on: true, freq: 110, wave: 'prophet', level: 0.3, pan: 0 },
    { on: true, freq: 164.81, wave: 'glass', level: 0.14, pan: 0.35 },
    { on: false, freq: 220, wave: 'sine', level: 0.08, pan: -0.35 },
  ],
  suiteSpread: 0.5,
  beat: 0,
  beatMode: 'binaural',
  ambience: [],
  detune: 6,
  drive: 1.1,
  cutoff: 1600,
  resonance: 0.7,
  chamber: 0.55,
  chamberIR: 'synth',
  echo: 0.22,
  echoTime: 0.5,
  shimmer: 0.1,
  masterTune: 0,
  bedLevel: 0,
  inputLevel: 0,
  cycle: null,
  sculpt: [1, 0.4, 0.2, 0.1],
  arp: { dir: 'UP', subdiv: 2, span: 1, gate: 0.9 },
  suite: { id: 'noct-2', clock: 'breath', chord: 0 },
  bpm: 52,
  pitch: 0,
  click: false,
  complexity: 2,
  stems: { pedal: 1, field: 1, bass: 0.9, figure: 0.4, air: 1 },
  suiteWave: 'prophet',
  prophetReal: false,
  seance: { protocol: null, minutes: 35, vector: null },
  breath: { inhale: 5, hold: 0, exhale: 9 },
  lens: 3,
  name: 'Kestrine',
};

function climateBlock(id) {
  const { v, palette, ambient, bloom, grain, motion, typographyAccent } = playerV1Climate(id);
  return { v, palette: { ...palette }, ambient, bloom, grain, motion, typographyAccent };
}

/** The text of Kestrine.ulma. */
export function kestrineText() {
  const doc = {
    format: MOMENT_FORMAT,
    v: DOCUMENT_VERSION,
    name: 'Kestrine',
    sealed: SEALED,
    engine: { name: ENGINE.name, version: ENGINE.version, hash: ENGINE.hash },
    token: sealMoment(KESTRINE_RECIPE, { sealed: SEALED, space: { width: 0.5 }, by: null }),
    presentation: {
      title: 'Kestrine',
      author: 'ULMA Workshop',
      authorKey: '',
      description: 'The opening field. Hold under the arrival and the first settling.',
      edition: 'Vesperine',
      practice: 'yoga-nidra',
      sequence: 1,
      duration: 0,
    },
    climate: climateBlock('kestrine'),
  };
  return `${JSON.stringify(doc, null, 2)}\n`;
}

function main() {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const outDir = path.resolve(process.argv[2] || path.join(here, '../../web/editions'));
  const file = path.join(outDir, 'Kestrine.ulma');
  const text = kestrineText();
  if (fs.existsSync(file) && fs.readFileSync(file, 'utf8') === text) {
    console.log('editions: Kestrine.ulma is up to date');
    return;
  }
  fs.mkdirSync(outDir, { recursive: true });
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, text);
  fs.renameSync(tmp, file);
  console.log(`editions: wrote ${path.relative(process.cwd(), file)}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
