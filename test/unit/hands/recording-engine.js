// A recording stand-in for the AudioEngine: the public fields the hand grammar reads and every
// operation it calls, in order, as [name, ...args].

export function recordingEngine({ engaged = true } = {}) {
  const calls = [];
  const engine = {
    calls,
    engaged,
    voices: [
      { id: 'A', on: true, freq: 136.1, wave: 'sine', level: 0.5, pan: 0 },
      { id: 'B', on: true, freq: 204.15, wave: 'sine', level: 0.22, pan: 0 },
      { id: 'C', on: false, freq: 272.2, wave: 'sine', level: 0.14, pan: 0 },
    ],
    cutoff: 2600, resonance: 0.8, drive: 1.15, chamber: 0.32, echo: 0.18, suiteSpread: 0.5,
    beat: 0, beatMode: 'binaural',
    sculpt: [1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.13, 0.11, 0.09, 0.07, 0.05, 0.04, 0, 0, 0, 0],
  };
  const field = { setCutoff: 'cutoff', setResonance: 'resonance', setDrive: 'drive', setChamber: 'chamber', setEcho: 'echo', setSuiteSpread: 'suiteSpread', setBeat: 'beat', setBeatMode: 'beatMode' };
  for (const [op, key] of Object.entries(field)) {
    engine[op] = (v) => { calls.push([op, v]); engine[key] = v; };
  }
  engine.setSculpt = (list) => { calls.push(['setSculpt', list]); engine.sculpt = list.slice(); };
  engine.setVoice = (i, patch) => { calls.push(['setVoice', i, patch]); Object.assign(engine.voices[i], patch); };
  engine.strike = (freq, level) => { calls.push(['strike', freq, level]); return Promise.resolve(true); };
  return engine;
}

export const opsOf = (engine) => [...new Set(engine.calls.map((c) => c[0]))].sort();
