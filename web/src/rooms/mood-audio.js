// MOOD's own sound: the listener's material through a room's modal body and four-line
// feedback-delay space, over the room's bed, with a slow motion. Independent of the
// instrument's engine; built from `compileRoom` on the first engage.
import { COPPER_COAST, compileRoom, defaultHandleValues, normaliseRoom } from './room.js';
import { decodeCompatibleAudio, bankUrl } from '../audio/material/audio-asset.js';

const HADAMARD = Object.freeze([[1, 1, 1, 1], [1, -1, 1, -1], [1, 1, -1, -1], [1, -1, -1, 1]]);
const LINE_PANS = Object.freeze([-0.82, 0.68, -0.34, 0.88]);
const TAU = 0.08;
const SLOW = 0.14;
// The damping is a gentle low-pass of linear Q 0.28. Web Audio reads a low-pass Q as a
// resonance in decibels, so the figure is given as 20·log10(0.28) ≈ −11.06 dB; given as 0.28
// it was a +0.28 dB peak (×1.18) that lifted the loop gain past one at long decays.
const DAMPING_Q_DB = 20 * Math.log10(0.28);

const defaultContext = () => new (globalThis.AudioContext || globalThis.webkitAudioContext)();
const defaultMedia = (constraints) => globalThis.navigator.mediaDevices.getUserMedia(constraints);
const finite = (v, fallback) => (Number.isFinite(v) ? v : fallback);

export class MoodAudio {
  constructor(room = COPPER_COAST, {
    createContext = defaultContext, decode = decodeCompatibleAudio, getUserMedia = defaultMedia,
    resolveAsset = (asset) => bankUrl(asset.replace(/^assets\/bank\//, '')),
  } = {}) {
    this.room = normaliseRoom(room);
    this.handles = defaultHandleValues(this.room);
    this.route = 'place';
    this.bedEnabled = this.room.bed.enabled;
    this.engaged = false;
    this.masterLevel = 0.82;
    this.ctx = null;
    this.graph = null;
    this.bedSource = null;
    this.bedBuffer = null;
    this.material = null;
    this.materialBytes = null;
    this.materialName = null;
    this.bedError = null;
    this._createContext = createContext;
    this._decode = decode;
    this._getUserMedia = getUserMedia;
    this._resolveAsset = resolveAsset;
    this._meter = null;
    this._spectrum = null;
  }

  get blueprint() { return compileRoom(this.room, this.handles); }

  _now() { return this.ctx ? this.ctx.currentTime : 0; }

  _to(param, value, tau = TAU) {
    if (!param || !Number.isFinite(value)) return;
    const now = this._now();
    param.cancelScheduledValues(now);
    param.setTargetAtTime(value, now, tau);
  }

  _dampingCap() {
    const rate = this.ctx ? this.ctx.sampleRate : 48000;
    return rate / 2 - 500;
  }

  _build() {
    if (this.graph) return this.graph;
    const ctx = this.ctx || (this.ctx = this._createContext());
    const bp = this.blueprint;
    const g = {};
    const gain = (v) => { const n = ctx.createGain(); n.gain.value = v; return n; };
    g.master = gain(0);
    g.analyser = ctx.createAnalyser();
    g.analyser.fftSize = 1024;
    g.analyser.smoothingTimeConstant = 0.82;
    g.limiter = ctx.createDynamicsCompressor();
    g.limiter.threshold.value = -1.5;
    g.limiter.knee.value = 0;
    g.limiter.ratio.value = 20;
    g.limiter.attack.value = 0.002;
    g.limiter.release.value = 0.18;
    g.master.connect(g.analyser);
    g.analyser.connect(g.limiter);
    g.limiter.connect(ctx.destination);

    g.source = gain(0.92);
    g.place = gain(this.route === 'place' ? 1 : 0);
    g.ring = gain(this.route === 'ring' ? 1 : 0);
    g.spaceIn = gain(1);
    g.source.connect(g.place);
    g.source.connect(g.ring);
    g.place.connect(g.spaceIn);
    g.bodySum = gain(bp.body.mix / Math.sqrt(bp.body.modes.length));
    g.modes = bp.body.modes.map((m) => {
      const filter = ctx.createBiquadFilter();
      filter.type = 'bandpass';
      filter.frequency.value = m.frequency;
      filter.Q.value = m.q;
      const out = gain(m.gain);
      g.ring.connect(filter);
      filter.connect(out);
      out.connect(g.bodySum);
      return { filter, gain: out };
    });
    g.bodySum.connect(g.spaceIn);
    g.dry = gain(bp.space.dry);
    g.spaceIn.connect(g.dry);
    g.dry.connect(g.master);

    g.preDelay = ctx.createDelay(0.25);
    g.preDelay.delayTime.value = bp.space.preDelayMs / 1000;
    g.spaceIn.connect(g.preDelay);
    g.wetSum = gain(bp.space.wet / 2);
    g.wetPan = ctx.createStereoPanner();
    g.wetSum.connect(g.wetPan);
    g.wetPan.connect(g.master);
    const width = this.room.spatial.width;
    // Each line's output passes one merger and one splitter before it feeds the matrix or the
    // wet sum. An engine that closes a cycle by reading a node it is still rendering, a render
    // quantum late, then does so at that splitter for every path alike: the matrix keeps its
    // shape (0.98 × orthogonal), so with dampings that never exceed unity the loop gain is at
    // most 0.98 × feedback. Wired line to line, some paths came late and others not, and the
    // network grew without limit.
    g.linesOut = ctx.createChannelMerger(LINE_PANS.length);
    g.linesSplit = ctx.createChannelSplitter(LINE_PANS.length);
    g.linesOut.connect(g.linesSplit);
    g.lines = bp.space.delaysMs.map((ms, i) => {
      const delay = ctx.createDelay(0.25);
      delay.delayTime.value = ms / 1000;
      const damping = ctx.createBiquadFilter();
      damping.type = 'lowpass';
      damping.frequency.value = Math.min(bp.space.dampingHz, this._dampingCap());
      damping.Q.value = DAMPING_Q_DB;
      const pan = ctx.createStereoPanner();
      pan.pan.value = LINE_PANS[i] * width;
      g.preDelay.connect(delay);
      delay.connect(damping);
      damping.connect(g.linesOut, 0, i);
      g.linesSplit.connect(pan, i);
      pan.connect(g.wetSum);
      return { delay, damping, pan };
    });
    g.feedback = [];
    g.lines.forEach((from, row) => {
      g.lines.forEach((to, col) => {
        const fb = gain(HADAMARD[row][col] * bp.space.feedback * 0.49);
        g.linesSplit.connect(fb, row);
        fb.connect(to.delay);
        g.feedback.push(fb);
      });
    });

    g.bedFilter = ctx.createBiquadFilter();
    g.bedFilter.type = 'lowpass';
    g.bedFilter.frequency.value = bp.bed.filterHz;
    g.bedPan = ctx.createStereoPanner();
    g.bedGain = gain(this.bedEnabled ? bp.bed.gain : 0);
    g.bedFilter.connect(g.bedPan);
    g.bedPan.connect(g.bedGain);
    g.bedGain.connect(g.master);

    g.motion = ctx.createOscillator();
    g.motion.frequency.value = bp.spatial.motionHz;
    g.motionWet = gain(bp.spatial.motionDepth * 0.34);
    g.motionBed = gain(bp.spatial.motionDepth * 0.72);
    g.motion.connect(g.motionWet);
    g.motion.connect(g.motionBed);
    g.motionWet.connect(g.wetPan.pan);
    g.motionBed.connect(g.bedPan.pan);
    g.motion.start();

    this._meter = new Uint8Array(g.analyser.fftSize);
    this._spectrum = new Uint8Array(g.analyser.frequencyBinCount);
    this.graph = g;
    return g;
  }

  setMaster(v) {
    const n = Number(v);
    this.masterLevel = Math.min(1, Math.max(0, Number.isFinite(n) ? n : this.masterLevel));
    if (this.engaged && this.graph) this._to(this.graph.master.gain, this.masterLevel, 0.1);
    return this.masterLevel;
  }

  async engage() {
    this._build();
    if (this.ctx.state === 'suspended' && typeof this.ctx.resume === 'function') {
      try { await this.ctx.resume(); } catch {}
    }
    this.engaged = true;
    this._to(this.graph.master.gain, this.masterLevel, 0.18);
    if (this.bedEnabled && !this.bedSource) {
      try {
        await this._startBed();
      } catch (e) {
        this.bedError = (e && e.message) || 'the bed could not be opened';
      }
    }
  }

  disengage(release = 0.9) {
    this.engaged = false;
    const r = Number.isFinite(Number(release)) && Number(release) > 0 ? Number(release) : 0.9;
    if (this.graph) this._to(this.graph.master.gain, 0, r);
  }

  setRoute(route, immediate = false) {
    if (route !== 'place' && route !== 'ring') throw new Error(`Unknown room route: ${String(route).slice(0, 40)}`);
    this.route = route;
    if (this.graph) {
      const tau = immediate ? 0.002 : TAU;
      this._to(this.graph.place.gain, route === 'place' ? 1 : 0, tau);
      this._to(this.graph.ring.gain, route === 'ring' ? 1 : 0, tau);
    }
    return route;
  }

  setHandle(id, value) {
    const handle = this.room.handles.find((h) => h.id === id);
    if (!handle) throw new Error(`The room does not expose ${String(id).slice(0, 40)}.`);
    const n = typeof value === 'number' || typeof value === 'string' ? Number(value) : NaN;
    const v = Math.min(handle.max, Math.max(handle.min, finite(n, this.handles[id])));
    this.handles[id] = v;
    const g = this.graph;
    if (g) {
      const bp = this.blueprint;
      bp.body.modes.forEach((m, i) => {
        this._to(g.modes[i].filter.frequency, m.frequency);
        this._to(g.modes[i].filter.Q, m.q);
        this._to(g.modes[i].gain.gain, m.gain);
      });
      for (const line of g.lines) this._to(line.damping.frequency, Math.min(bp.space.dampingHz, this._dampingCap()), SLOW);
      this._to(g.bedFilter.frequency, bp.bed.filterHz, SLOW);
      this._to(g.bedGain.gain, this.bedEnabled ? bp.bed.gain : 0, SLOW);
      this._to(g.motionWet.gain, bp.spatial.motionDepth * 0.34, SLOW);
      this._to(g.motionBed.gain, bp.spatial.motionDepth * 0.72, SLOW);
    }
    return v;
  }

  async _startBed() {
    const asset = this.room.bed.asset;
    if (!asset) return;
    if (!this.bedBuffer) this.bedBuffer = await this._decode(this.ctx, this._resolveAsset(asset));
    if (this.bedSource || !this.graph) return;
    const src = this.ctx.createBufferSource();
    src.buffer = this.bedBuffer;
    src.loop = true;
    src.connect(this.graph.bedFilter);
    src.start();
    this.bedSource = src;
    this.bedError = null;
  }

  async setBed(enabled) {
    this.bedEnabled = !!enabled;
    if (!this.graph) return this.bedEnabled;
    if (this.bedEnabled && !this.bedSource) {
      try {
        await this._startBed();
      } catch (e) {
        this.bedError = (e && e.message) || 'the bed could not be opened';
        throw e;
      }
    }
    if (!this.bedEnabled) this.bedError = null;
    this._to(this.graph.bedGain.gain, this.bedEnabled ? this.blueprint.bed.gain : 0, 0.18);
    return this.bedEnabled;
  }

  /** Whether the bed is wanted but not sounding because it could not be opened. */
  get bedFailed() { return this.bedEnabled && !this.bedSource && this.bedError !== null; }

  async loadMaterial(bytes, name = 'material') {
    return this._pour(bytes, name, true);
  }

  // Decodes first: a sound that cannot be decoded changes nothing (no engage, no release).
  async _pour(bytes, name, engage) {
    // Decoding detaches what it is given: keep one copy, decode another.
    const kept = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes).slice().buffer;
    const ctx = this.ctx || (this.ctx = this._createContext());
    const buffer = await new Promise((resolve, reject) => {
      const p = ctx.decodeAudioData(kept.slice(0), resolve, reject);
      if (p && typeof p.then === 'function') p.then(resolve, reject);
    });
    if (engage) await this.engage();
    else this._build();
    this._releaseMaterial();
    const src = this.ctx.createBufferSource();
    src.buffer = buffer;
    src.loop = true;
    src.connect(this.graph.source);
    src.start();
    this.material = { kind: 'file', source: src, duration: buffer.duration };
    this.materialBytes = kept;
    this.materialName = String(name);
    return { name: this.materialName, duration: buffer.duration, channels: buffer.numberOfChannels };
  }

  async useLiveInput(deviceId = null) {
    const audio = { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 2 };
    if (deviceId) audio.deviceId = { exact: String(deviceId) };
    // Asked first: a refused microphone changes nothing.
    const stream = await this._getUserMedia({ audio, video: false });
    try {
      await this.engage();
    } catch (e) {
      for (const t of stream.getTracks()) t.stop();
      throw e;
    }
    this._releaseMaterial();
    this.materialBytes = null;
    const src = this.ctx.createMediaStreamSource(stream);
    src.connect(this.graph.source);
    this.material = { kind: 'live', source: src, stream };
    this.materialName = 'LIVE INPUT';
    return stream;
  }

  _releaseMaterial() {
    const m = this.material;
    if (!m) return;
    try { if (m.kind === 'file') m.source.stop(); } catch {}
    try { m.source.disconnect(); } catch {}
    if (m.stream) for (const t of m.stream.getTracks()) t.stop();
    this.material = null;
  }

  stopMaterial() {
    this._releaseMaterial();
    this.materialBytes = null;
    this.materialName = null;
  }

  async replaceRoom(room) {
    const next = normaliseRoom(room); // a refusal leaves everything as it was
    const wasEngaged = this.engaged;
    const file = this.material && this.material.kind === 'file' && this.materialBytes
      ? { bytes: this.materialBytes, name: this.materialName } : null;
    await this.close();
    this.room = next;
    this.handles = defaultHandleValues(next);
    this.bedEnabled = next.bed.enabled;
    this.bedBuffer = null;
    this.bedError = null;
    if (wasEngaged) await this.engage();
    // The file plays on through the new room; a silent room stays silent.
    if (file) await this._pour(file.bytes, file.name, wasEngaged);
    return this.room;
  }

  meter() {
    if (!this.graph) return 0;
    const data = this._meter;
    this.graph.analyser.getByteTimeDomainData(data);
    let sum = 0;
    for (let i = 0; i < data.length; i++) {
      const x = (data[i] - 128) / 128;
      sum += x * x;
    }
    return Math.min(1, Math.sqrt(sum / data.length) * 3.2);
  }

  spectrum() {
    if (!this.graph) return null;
    this.graph.analyser.getByteFrequencyData(this._spectrum);
    return this._spectrum;
  }

  async close() {
    this.stopMaterial();
    if (this.bedSource) {
      try { this.bedSource.stop(); } catch {}
      this.bedSource = null;
    }
    if (this.graph) {
      try { this.graph.motion.stop(); } catch {}
    }
    const ctx = this.ctx;
    this.ctx = null;
    this.graph = null;
    this.bedBuffer = null;
    this._meter = null;
    this._spectrum = null;
    this.engaged = false;
    if (ctx && typeof ctx.close === 'function' && ctx.state !== 'closed') {
      try { await ctx.close(); } catch {}
    }
  }
}
