import { test } from 'node:test';
import assert from 'node:assert/strict';
import { extractPartials } from '../../../../web/src/audio/material/sample.js';

function buffer(seconds, rate, fn) {
  const n = Math.round(seconds * rate);
  const data = new Float32Array(n);
  for (let i = 0; i < n; i++) data[i] = fn(i / rate);
  return { sampleRate: rate, length: n, getChannelData: () => data };
}

test('a pure 220 Hz tone gives freq 220 and a first partial of 1', () => {
  const r = extractPartials(buffer(1, 48000, (t) => 0.5 * Math.sin(2 * Math.PI * 220 * t)));
  assert.ok(Math.abs(r.freq - 220) < 0.6, String(r.freq));
  assert.equal(r.partials.length, 16);
  assert.equal(r.partials[0], 1);
  assert.ok(r.partials.slice(1).every((v) => v < 0.02));
});

test('a harmonic tone keeps its partial ratios', () => {
  const r = extractPartials(buffer(1, 48000, (t) => Math.sin(2 * Math.PI * 200 * t) + 0.5 * Math.sin(2 * Math.PI * 400 * t) + 0.25 * Math.sin(2 * Math.PI * 600 * t)));
  assert.equal(r.freq, 200);
  assert.deepEqual(r.partials.slice(0, 4), [1, 0.5, 0.25, 0]);
});

// Every semitone from A1 to A5 at both page rates, most periods not a whole number of
// samples: the pitch within 1 %, the partials of the tone within 0.05 of their levels.
test('harmonic tones from 55 to 880 Hz read their pitch and partials at 44.1 and 48 kHz', () => {
  const levels = [1, 0.5, 0.33, 0.25, 0.2, 0.16];
  const misread = [];
  for (const rate of [44100, 48000]) {
    for (let note = 33; note <= 81; note++) {
      const hz = 440 * 2 ** ((note - 69) / 12);
      const r = extractPartials(buffer(1, rate, (t) => 0.3 * levels.reduce((s, a, k) => s + a * Math.sin(2 * Math.PI * hz * (k + 1) * t), 0)));
      const off = r ? levels.map((a, k) => Math.abs(r.partials[k] - a)) : [];
      if (!r || Math.abs(r.freq / hz - 1) > 0.01 || Math.max(...off) > 0.05) misread.push(`${hz.toFixed(2)} Hz at ${rate}: ${r ? `${r.freq} Hz, ${r.partials.slice(0, 6)}` : null}`);
    }
  }
  assert.deepEqual(misread, []);
});

// Above 1 kHz the best lag of the search is a multiple of the period (three times it at C7).
test('a tone above 1 kHz reads its own pitch, never a subharmonic, and nothing past Nyquist', () => {
  for (const hz of [1318.51, 1975.53, 2093]) {
    const r = extractPartials(buffer(1, 48000, (t) => Math.sin(2 * Math.PI * hz * t) + 0.5 * Math.sin(4 * Math.PI * hz * t)));
    assert.ok(r && Math.abs(r.freq / hz - 1) < 0.01, `${hz} Hz read as ${r && r.freq}`);
    assert.ok(r.partials[0] === 1 && Math.abs(r.partials[1] - 0.5) < 0.02, `${hz} Hz: ${r.partials}`);
    assert.ok(r.partials.slice(Math.floor(24000 / hz)).every((v) => v === 0), `${hz} Hz: ${r.partials}`);
  }
});

test('refusals: too short, silence, noise', () => {
  assert.equal(extractPartials(buffer(0.5, 48000, (t) => Math.sin(2 * Math.PI * 220 * t))), null);
  assert.equal(extractPartials(buffer(1, 48000, () => 0)), null);
  let s = 1;
  const noise = () => { s = (s * 16807) % 2147483647; return s / 2147483647 - 0.5; };
  assert.equal(extractPartials(buffer(1, 48000, noise)), null);
  assert.equal(extractPartials(null), null);
});

// A recording as a 16-bit file holds it: the low tones' correlation then carries rounding bumps
// next to lag 0, higher than the correlation there.
function wav16(seconds, rate, fn) {
  return buffer(seconds, rate, (t) => Math.round(Math.max(-1, Math.min(1, fn(t))) * 32767) / 32768);
}

// Across the search (50 Hz to 1 kHz), inside its boundary lags, at four starting phases.
test('pure and harmonic 16-bit tones across the search read within 1 % at every phase', () => {
  const tones = { pure: [1], harmonic: [1, 0.5, 0.33, 0.25] };
  const misread = [];
  for (const rate of [44100, 48000]) {
    const low = rate / (Math.min(Math.floor(rate / 50), Math.floor(0.5 * rate) - 2) - 3);
    const high = rate / (Math.floor(rate / 1000) + 3);
    for (const hz of [low * 1.002, 51, 55, 61.7, 73.42, 82.41, 98, 110, 220, 440, 880, high * 0.998]) {
      for (const [name, levels] of Object.entries(tones)) {
        for (let k = 0; k < 4; k++) {
          const ph = (k * Math.PI) / 2 + 0.3;
          const r = extractPartials(wav16(1, rate, (t) => 0.5 * levels.reduce((s, a, j) => s + a * Math.sin(2 * Math.PI * hz * (j + 1) * t + ph), 0) / levels.length));
          if (!r || Math.abs(r.freq / hz - 1) > 0.01 || r.partials[0] !== 1) misread.push(`${name} ${hz.toFixed(2)} Hz phase ${k} at ${rate}: ${r && r.freq}`);
        }
      }
    }
  }
  assert.deepEqual(misread, []);
});

// The search stops at its boundary lags: 50 Hz sits on the longest, a 1 kHz pluck's best lag on
// the shortest (its correlation falls with each period).
test('tones on the boundary lags are refused', () => {
  for (const rate of [44100, 48000]) {
    assert.equal(extractPartials(wav16(1, rate, (t) => 0.5 * Math.sin(2 * Math.PI * 50 * t))), null, `50 Hz at ${rate}`);
    assert.equal(extractPartials(wav16(1, rate, (t) => 0.8 * Math.exp(-t * 6) * Math.sin(2 * Math.PI * 1000 * t))), null, `1 kHz pluck at ${rate}`);
  }
});
