// The audio thread's chamber: the whole room's impulse, convolved by RoomConvolver. Options that
// do not describe a room leave the node silent.
import { RoomConvolver, saneRoomParts } from '../room-convolver.js';

const QUANTUM = 128;

class ChamberRoom extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const parts = options && options.processorOptions;
    this.conv = saneRoomParts(parts) ? new RoomConvolver(parts) : null;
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

registerProcessor('chamber-room', ChamberRoom);
