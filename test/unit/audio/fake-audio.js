// A recording stand-in for the AudioEngine: keeps the state the composition engines read
// and logs every operation they call, in order.

export function fakeAudio({ carrier = 136.1, engaged = true, built = true } = {}) {
  const calls = [];
  const audio = {
    calls,
    engaged,
    nodes: built ? {} : null,
    suiteActive: false,
    suiteFreqs: [],
    voices: [
      { id: 'A', on: true, freq: carrier, wave: 'sine', level: 0.5, pan: 0 },
      { id: 'B', on: true, freq: 204.15, wave: 'sine', level: 0.22, pan: 0 },
      { id: 'C', on: false, freq: 272.2, wave: 'sine', level: 0.14, pan: 0 },
    ],
    setSuiteActive(on) {
      calls.push(['setSuiteActive', on]);
      this.suiteActive = on;
      if (!on) this.suiteFreqs = [];
    },
    setSuiteChord(freqs, glide, bloom) {
      calls.push(['setSuiteChord', freqs, glide, bloom]);
      this.suiteFreqs = freqs.slice(0, 5);
    },
    setBassNote(freq) { calls.push(['setBassNote', freq]); },
    figureNote(freq, dur, level) { calls.push(['figureNote', freq, dur, level]); },
    applyPerf(p, stepDur) { calls.push(['applyPerf', p, stepDur]); },
    setVoice(i, patch) {
      calls.push(['setVoice', i, patch]);
      Object.assign(this.voices[i], patch);
    },
  };
  return audio;
}

/** The calls of one operation, without the name. */
export function callsOf(audio, name) {
  return audio.calls.filter((c) => c[0] === name).map((c) => c.slice(1));
}

/** Steps `update` in frames of dt for `seconds`, stamping each new call with its time. */
export function run(audio, seconds, dt, update) {
  const stamped = [];
  const frames = Math.round(seconds / dt);
  for (let f = 1; f <= frames; f += 1) {
    const before = audio.calls.length;
    update(dt, f * dt);
    for (const c of audio.calls.slice(before)) stamped.push({ t: f * dt, call: c });
  }
  return stamped;
}
