// The carrier's readout and the carrier steps of keys and console, which go through the store.
import { WRITERS } from '../../foundation/event-bus.js';

export function createCarrier({ doc, audio, suite, bus, parts, guard }) {
  function updateReadout() {
    const ro = doc.getElementById('ro-carrier');
    if (ro) ro.textContent = `${audio.voices[0].freq.toFixed(2)} Hz`;
    suite.retranspose();
  }
  function repaintVoices() {
    if (parts.bench && parts.bench.refreshVoices) guard('bench voices', () => parts.bench.refreshVoices());
    updateReadout();
  }
  function publish(value, source) {
    bus.publish('intent/param', { target: 'carrier', param: 'freqHz', value: Math.round(value * 100) / 100, source }, WRITERS.SHELL);
    repaintVoices();
  }
  return { updateReadout, repaintVoices, publish, nudge: (delta, source) => publish(audio.voices[0].freq + delta, source) };
}
