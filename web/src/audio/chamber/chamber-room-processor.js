// The audio thread's chamber: a room's impulse, convolved by RoomConvolver, from the first input.
// The room's parts come through the port (moved, not copied); until they do, and for parts
// that do not describe a room, the node is silent. Parts with `lateFrom` also play the room
// from that frame on for the second input, which hears the sounds from before this node
// through a lag: what that input brings before the parts arrive is kept and played through
// first, so the lag's sounds are not lost (its output comes two blocks late anyway).
// Messages: the parts, "late-end" (the lagged sounds have rung out), "end". Answers "in" once
// the parts are in.
import { RoomConvolver, saneRoomParts } from './room-convolver.js';

const QUANTUM = 128;
// Quanta of the second input kept while the parts are on their way (two 4096-frame blocks).
const BACKLOG = 64;

const silent = (channels) => channels.every((ch) => { for (let i = 0; i < ch.length; i++) if (ch[i] !== 0) return false; return true; });

class ChamberRoom extends AudioWorkletProcessor {
  constructor() {
    super();
    this.conv = null;
    this.late = null;
    this.backlog = [];
    this.silence = new Float32Array(QUANTUM);
    this.spare = new Float32Array(QUANTUM);
    this.wetL = new Float32Array(QUANTUM);
    this.wetR = new Float32Array(QUANTUM);
    this.open = true;
    this.port.onmessage = (e) => this.hear(e.data);
  }

  hear(data) {
    if (data === 'end') {
      // The room's spectra go now, not whenever the node is collected.
      this.open = false;
      this.conv = null;
      this.late = null;
      this.backlog = null;
      this.port.onmessage = null;
      this.port.close();
      return;
    }
    if (data === 'late-end') { this.late = null; this.backlog = null; return; }
    if (this.conv || !saneRoomParts(data)) return;
    this.conv = new RoomConvolver(data);
    if (Number.isInteger(data.lateFrom)) {
      this.late = this.conv.late(data.lateFrom);
      if (this.late && this.backlog) {
        for (const [l, r] of this.backlog) this.late.process(l, r, this.wetL.subarray(0, l.length), this.wetR.subarray(0, l.length));
      }
    }
    this.backlog = null;
    this.port.postMessage('in');
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (!out || !out[0]) return this.open;
    const n = out[0].length;
    if (this.silence.length !== n) {
      for (const k of ['silence', 'spare', 'wetL', 'wetR']) this[k] = new Float32Array(n);
    }
    const lagged = inputs[1] && inputs[1].length ? inputs[1] : null;
    if (!this.conv) {
      // Kept from the first sound on; past the limit the oldest go (heard as silence).
      if (this.backlog && lagged && (this.backlog.length || !silent(lagged))) {
        this.backlog.push([Float32Array.from(lagged[0]), Float32Array.from(lagged[1] || lagged[0])]);
        if (this.backlog.length > BACKLOG) this.backlog.shift();
      }
      for (const ch of out) ch.fill(0);
      return this.open;
    }
    const input = inputs[0] || [];
    const left = input[0] || this.silence;
    const outR = out[1] || this.spare;
    this.conv.process(left, input[1] || left, out[0], outR);
    if (this.late) {
      const l = lagged ? lagged[0] : this.silence;
      this.late.process(l, lagged && lagged[1] ? lagged[1] : l, this.wetL, this.wetR);
      for (let i = 0; i < n; i++) {
        out[0][i] += this.wetL[i];
        outR[i] += this.wetR[i];
      }
    }
    return this.open;
  }
}

registerProcessor('chamber-room', ChamberRoom);
