// The audio thread's half of the live chamber: the late part of the room's impulse, convolved
// by TailConvolver. Options that do not describe a tail leave the node silent.
import { TailConvolver } from '../tail-convolver.js';

const QUANTUM = 128;

class ChamberTail extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    const { spectra, partitions, block } = o;
    const sane = spectra instanceof Float32Array && Number.isInteger(partitions) && partitions > 0
      && Number.isInteger(block) && block >= QUANTUM && (block & (block - 1)) === 0
      && spectra.length === partitions * 4 * (block + 1);
    this.conv = sane ? new TailConvolver(spectra, partitions, block) : null;
    this.silence = new Float32Array(QUANTUM);
    this.spare = new Float32Array(QUANTUM);
    this.open = true;
    this.port.onmessage = (e) => { if (e.data === 'end') this.open = false; };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (!this.conv || !out || !out[0]) return this.open;
    const n = out[0].length;
    if (this.silence.length !== n) { this.silence = new Float32Array(n); this.spare = new Float32Array(n); }
    const input = inputs[0] || [];
    const left = input[0] || this.silence;
    const right = input[1] || left;
    this.conv.process(left, right, out[0], out[1] || this.spare);
    return this.open;
  }
}

registerProcessor('chamber-tail', ChamberTail);
