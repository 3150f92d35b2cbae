// The audio thread's half of the block tap: what the tap hears is copied into chunks of `block`
// frames, and every full chunk is posted to the page. Posted chunks wait in the port's queue
// while the page is busy, so a slow page receives them late but receives them all. The node's
// output stays silent. Frames are counted here from the node's first quantum, never read off
// the worklet's clock: a worklet loaded into a running context may count from elsewhere.
//
// A tap opened before this module had loaded also gets two late inputs, `lag` frames behind
// the live one: the tapped signal (input 1) and a mark (input 2) that rose when the tap opened.
// For its first `lag` frames the processor takes the frames it missed from the late copy, from
// where the mark rises, and holds the live ones back; then it hands them on and runs live, so
// the take begins where the tap opened and runs on without a gap. Every block says whether it
// did (`bridged`): a processor that began after the mark had risen holds a take begun too late.
//
// The platform may run the processor before the page has wired its inputs in (a page held up
// between making the node and connecting it), and those quanta hear silence, not the signal.
// So a tap connects a mark (input 3) after all its other inputs, and an `armed` processor
// counts nothing before the mark is in; `lead` says how many frames it let go by.

const DEFAULT_BLOCK = 4096;
const MAX_BLOCK = 1 << 16;
const MAX_LAG = 1 << 20;
const QUANTUM = 128;
// An armed processor whose mark never comes begins anyway after this many frames (about 22 s),
// so a take is never stuck waiting. It is long: a starved page can be held up for more than a
// second between making the node and wiring it in, and a processor that began before then
// would count silence where the take begins.
const MAX_LEAD = 1 << 20;

export class BlockTapCore {
  constructor(options, post) {
    const o = options || {};
    this.block = Number.isInteger(o.block) && o.block >= QUANTUM && o.block <= MAX_BLOCK ? o.block : DEFAULT_BLOCK;
    this.lag = Number.isInteger(o.lag) && o.lag > 0 && o.lag <= MAX_LAG ? o.lag : 0;
    this.waiting = o.armed === true;
    this.lead = 0;
    this.post = post;
    this.frame = 0;
    this.marked = false;
    // Whether a late take holds every frame from where the tap opened: unknown until its first frame.
    this.bridged = this.lag > 0 ? null : true;
    this.held = [];
    this.fresh();
  }

  fresh() {
    this.left = new Float32Array(this.block);
    this.right = new Float32Array(this.block);
    this.fill = 0;
  }

  // Appends frames [i0, i1) of `channels`; none: silence, so the take still counts audio time.
  append(channels, i0, i1) {
    const l = channels && channels[0];
    const r = (channels && channels[1]) || l;
    let i = i0;
    while (i < i1) {
      const k = Math.min(i1 - i, this.block - this.fill);
      if (l) {
        this.left.set(l.subarray(i, i + k), this.fill);
        this.right.set(r.subarray(i, i + k), this.fill);
      }
      this.fill += k;
      i += k;
      if (this.fill === this.block) {
        const { left, right } = this;
        this.fresh();
        this.post(left, right);
      }
    }
  }

  // One render quantum of `n` frames: the live input, the late copy with its mark, and the
  // mark that the inputs are in.
  quantum(live, late, mark, n, arm = null) {
    let s = 0;
    if (this.waiting) {
      const a = arm && arm[0];
      while (s < n && !(a && a[s] > 0.5)) s++;
      this.lead += s;
      if (s === n && this.lead < MAX_LEAD) return;
      this.waiting = false;
      if (s === n) return;
    }
    let i = s;
    if (this.frame < this.lag) {
      i = Math.min(n, s + this.lag - this.frame);
      let from = s;
      if (!this.marked) {
        const m = mark && mark[0];
        // The late copy reaches back to where the tap opened only if its mark is still low here.
        if (this.bridged === null) this.bridged = Boolean(m) && !(m[s] > 0.5);
        while (from < i && !(m && m[from] > 0.5)) from++;
        this.marked = from < i;
      }
      if (this.marked) this.append(late, from, i);
      const l = live && live[0];
      this.held.push(l ? [Float32Array.from(l.subarray(s, i)), Float32Array.from((live[1] || l).subarray(s, i))] : i - s);
    }
    if (i < n) {
      for (const h of this.held) {
        if (typeof h === 'number') this.append(null, 0, h);
        else this.append(h, 0, h[0].length);
      }
      this.held = [];
      this.append(live, i, n);
    }
    this.frame += n - s;
  }
}

if (typeof AudioWorkletProcessor === 'function') {
  class BlockTap extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.core = new BlockTapCore(options && options.processorOptions, (left, right) => {
        this.port.postMessage({ left: left.buffer, right: right.buffer, lead: this.core.lead, bridged: this.core.bridged === true }, [left.buffer, right.buffer]);
      });
      this.open = true;
      this.port.onmessage = (e) => { if (e.data === 'close') this.open = false; };
    }

    process(inputs, outputs) {
      if (!this.open) return false;
      const some = (k) => (inputs[k] && inputs[k].length ? inputs[k] : null);
      const live = some(0);
      const out = outputs[0] && outputs[0][0];
      const n = live ? live[0].length : out ? out.length : QUANTUM;
      this.core.quantum(live, some(1), some(2), n, some(3));
      return true;
    }
  }
  registerProcessor('block-tap', BlockTap);
}
