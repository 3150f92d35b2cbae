// A fake Web Audio context for node tests of engines that take a context factory.
//
// It builds no sound; it records. Every AudioParam keeps the list of calls made on it
// (`param.calls`: {method, args}, with direct `value` writes recorded as method "value"),
// and, like the browser, throws a TypeError when any of those calls carries a non-finite
// number, so a test fails loudly if a NaN would have reached a real node. Every node keeps
// the nodes it was connected to (`node.outputs`, and `param.inputs` for nodes driving a
// param). The clock is `ctx.currentTime`, writable by the test.
//
//   const ctx = new FakeAudioContext();
//   const engine = new AudioEngine({ createContext: () => ctx });
//   engine.engage();
//   lastCall(engine.nodes.master.gain)  // → {method: 'setTargetAtTime', args: [0.8, 0, 0.35]}
//   targetOf(engine.nodes.master.gain)  // → 0.8
//
// `ctx.created` lists every node in creation order (each has `kind`, e.g. "gain").
// Analysers return `ctx.analyserFill` (a number, or a function of the sample index).

function requireFinite(method, args) {
  for (const a of args) {
    if (typeof a === 'number' && !Number.isFinite(a)) {
      throw new TypeError(`Failed to execute '${method}' on 'AudioParam': The provided float value is non-finite.`);
    }
  }
}

export class FakeAudioParam {
  constructor(node, name, value) {
    this.node = node;
    this.name = name;
    this._value = value;
    this.defaultValue = value;
    this.calls = [];
    this.inputs = [];
  }

  get value() { return this._value; }
  set value(v) {
    requireFinite('value', [v]);
    this.calls.push({ method: 'value', args: [v] });
    this._value = v;
  }

  _record(method, args) {
    requireFinite(method, args);
    this.calls.push({ method, args });
    return this;
  }

  setValueAtTime(v, t) { return this._record('setValueAtTime', [v, t]); }
  linearRampToValueAtTime(v, t) { return this._record('linearRampToValueAtTime', [v, t]); }
  exponentialRampToValueAtTime(v, t) {
    if (v === 0) throw new RangeError('exponentialRampToValueAtTime: value must be non-zero');
    return this._record('exponentialRampToValueAtTime', [v, t]);
  }
  setTargetAtTime(v, t, tau) { return this._record('setTargetAtTime', [v, t, tau]); }
  setValueCurveAtTime(curve, t, d) { return this._record('setValueCurveAtTime', [curve, t, d]); }
  cancelScheduledValues(t) { return this._record('cancelScheduledValues', [t]); }
  cancelAndHoldAtTime(t) { return this._record('cancelAndHoldAtTime', [t]); }
}

// The last call on a param, optionally of one method.
export function lastCall(param, method) {
  for (let i = param.calls.length - 1; i >= 0; i--) {
    if (!method || param.calls[i].method === method) return param.calls[i];
  }
  return null;
}

// The value a param is heading for: the first argument of its last value-setting call, or
// its current value when nothing was scheduled.
export function targetOf(param) {
  for (let i = param.calls.length - 1; i >= 0; i--) {
    const c = param.calls[i];
    if (c.method !== 'cancelScheduledValues' && c.method !== 'cancelAndHoldAtTime') return c.args[0];
  }
  return param.value;
}

export function clearCalls(...params) { for (const p of params) p.calls.length = 0; }

class FakeNode {
  constructor(ctx, kind, params = {}) {
    this.context = ctx;
    this.kind = kind;
    this.outputs = [];
    this.channelCount = 2;
    for (const [name, value] of Object.entries(params)) this[name] = new FakeAudioParam(this, name, value);
    ctx.created.push(this);
  }

  connect(dest) {
    if (!dest) throw new TypeError('connect: no destination');
    this.outputs.push(dest);
    if (dest instanceof FakeAudioParam) dest.inputs.push(this);
    return dest;
  }

  disconnect(dest) {
    if (dest === undefined) this.outputs = [];
    else this.outputs = this.outputs.filter((d) => d !== dest);
  }
}

class FakeScheduledSource extends FakeNode {
  constructor(ctx, kind, params) {
    super(ctx, kind, params);
    this.startedAt = null;
    this.startOffset = null;
    this.stoppedAt = null;
    this.onended = null;
  }

  start(when = 0, offset = 0) {
    if (this.startedAt !== null) throw new Error('InvalidStateError: start called twice');
    requireFinite('start', [when, offset]);
    this.startedAt = when;
    this.startOffset = offset;
  }

  stop(when = 0) {
    if (this.startedAt === null) throw new Error('InvalidStateError: stop before start');
    requireFinite('stop', [when]);
    this.stoppedAt = when;
  }
}

const OSC_TYPES = ['sine', 'square', 'sawtooth', 'triangle'];

class FakeOscillator extends FakeScheduledSource {
  constructor(ctx) {
    super(ctx, 'oscillator', { frequency: 440, detune: 0 });
    this._type = 'sine';
    this.periodicWave = null;
    this.waveChanges = 0;
  }

  get type() { return this._type; }
  set type(t) {
    if (t === 'custom') throw new Error('InvalidStateError: use setPeriodicWave');
    if (!OSC_TYPES.includes(t)) return; // the browser ignores unknown enum values
    this._type = t;
    this.periodicWave = null;
    this.waveChanges++;
  }

  setPeriodicWave(wave) {
    this._type = 'custom';
    this.periodicWave = wave;
    this.waveChanges++;
  }
}

export class FakeAudioBuffer {
  constructor(channels, length, sampleRate) {
    if (!(length >= 1) || !(channels >= 1)) throw new Error('NotSupportedError: bad buffer size');
    this.numberOfChannels = channels;
    this.length = length;
    this.sampleRate = sampleRate;
    this.duration = length / sampleRate;
    this._data = Array.from({ length: channels }, () => new Float32Array(length));
  }

  getChannelData(c) { return this._data[c]; }
  copyToChannel(src, c, offset = 0) { this._data[c].set(src.subarray(0, this.length - offset), offset); }
  copyFromChannel(dst, c, offset = 0) { dst.set(this._data[c].subarray(offset, offset + dst.length)); }
}

export class FakeAudioContext {
  constructor({ sampleRate = 48000, state = 'suspended' } = {}) {
    this.sampleRate = sampleRate;
    this.currentTime = 0;
    this.state = state;
    this.created = [];
    this.resumeCalls = 0;
    this.analyserFill = 0;
    this.destination = new FakeNode(this, 'destination');
  }

  resume() { this.resumeCalls++; this.state = 'running'; return Promise.resolve(); }
  suspend() { this.state = 'suspended'; return Promise.resolve(); }
  close() { this.state = 'closed'; return Promise.resolve(); }

  createGain() { return new FakeNode(this, 'gain', { gain: 1 }); }
  createOscillator() { return new FakeOscillator(this); }
  createStereoPanner() { return new FakeNode(this, 'stereoPanner', { pan: 0 }); }
  createDelay(maxDelayTime = 1) {
    const node = new FakeNode(this, 'delay', { delayTime: 0 });
    node.maxDelayTime = maxDelayTime;
    return node;
  }
  createBiquadFilter() {
    const node = new FakeNode(this, 'biquad', { frequency: 350, Q: 1, gain: 0, detune: 0 });
    node.type = 'lowpass';
    return node;
  }
  createWaveShaper() {
    const node = new FakeNode(this, 'waveShaper');
    node.curve = null;
    node.oversample = 'none';
    return node;
  }
  createConvolver() {
    const node = new FakeNode(this, 'convolver');
    node.normalize = true;
    node.buffer = null;
    return node;
  }
  createChannelMerger(inputs = 6) {
    const node = new FakeNode(this, 'channelMerger');
    node.numberOfInputs = inputs;
    return node;
  }
  createChannelSplitter(outputs = 6) {
    const node = new FakeNode(this, 'channelSplitter');
    node.numberOfOutputs = outputs;
    return node;
  }
  createDynamicsCompressor() {
    return new FakeNode(this, 'compressor', { threshold: -24, knee: 30, ratio: 12, attack: 0.003, release: 0.25 });
  }
  createAnalyser() {
    const node = new FakeNode(this, 'analyser');
    node.fftSize = 2048;
    node.smoothingTimeConstant = 0.8;
    const fill = (arr) => {
      const f = this.analyserFill;
      for (let i = 0; i < arr.length; i++) arr[i] = typeof f === 'function' ? f(i) : f;
    };
    node.getFloatTimeDomainData = fill;
    node.getByteFrequencyData = fill;
    return node;
  }
  createBuffer(channels, length, sampleRate) { return new FakeAudioBuffer(channels, length, sampleRate); }
  createBufferSource() {
    const node = new FakeScheduledSource(this, 'bufferSource', { playbackRate: 1, detune: 0 });
    node.buffer = null;
    node.loop = false;
    node.loopStart = 0;
    node.loopEnd = 0;
    return node;
  }
  createPeriodicWave(real, imag) { return { kind: 'periodicWave', real: Float32Array.from(real), imag: Float32Array.from(imag) }; }
  decodeAudioData() { return Promise.reject(new Error('EncodingError: the fake context decodes nothing')); }
  // A script processor hears nothing by itself: a test calls `node.deliver(left, right?)` to
  // hand it one block, as the platform would.
  createScriptProcessor(bufferSize = 4096, inputs = 2, outputs = 2) {
    const node = new FakeNode(this, 'scriptProcessor');
    Object.assign(node, { bufferSize, numberOfInputs: inputs, numberOfOutputs: outputs, onaudioprocess: null });
    node.deliver = (left, right = left) => {
      const inputBuffer = new FakeAudioBuffer(2, left.length, this.sampleRate);
      inputBuffer.getChannelData(0).set(left);
      inputBuffer.getChannelData(1).set(right);
      if (typeof node.onaudioprocess === 'function') node.onaudioprocess({ inputBuffer, playbackTime: this.currentTime });
    };
    return node;
  }
  createMediaStreamSource(stream) {
    const node = new FakeNode(this, 'mediaStreamSource');
    node.mediaStream = stream;
    return node;
  }

  // Every created node of one kind, in creation order.
  nodesOf(kind) { return this.created.filter((n) => n.kind === kind); }
}
