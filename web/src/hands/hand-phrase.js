// The handprint: a rolling trace of the sounding hand, frozen into a phrase when a fist is held
// long enough, and replayed so a ghost retraces it and its parameters drive the engine again.
// Clock-injected: every time is passed in, in seconds.

const PHRASE_PARAMS = Object.freeze(['cutoff', 'resonance', 'drive', 'chamber', 'echo', 'spread']);

const lerp = (a, b, k) => a + (b - a) * k;
const lerpOr = (a, b, k) => (Number.isFinite(a) && Number.isFinite(b) ? lerp(a, b, k) : (k < 0.5 ? a : b));

export function sampleAt(points, t) {
  if (!Array.isArray(points) || points.length === 0) return null;
  const first = points[0];
  const last = points[points.length - 1];
  if (!(t > first.t)) return first;
  if (t >= last.t) return last;
  let lo = 0;
  let hi = points.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (points[mid].t <= t) lo = mid; else hi = mid;
  }
  const a = points[lo];
  const b = points[hi];
  const span = b.t - a.t;
  const k = span > 0 ? (t - a.t) / span : 1;
  const params = {};
  for (const key of PHRASE_PARAMS) params[key] = lerpOr(a.params?.[key], b.params?.[key], k);
  const near = k < 0.5 ? a : b;
  return {
    t,
    x: lerp(a.x, b.x, k),
    y: lerp(a.y, b.y, k),
    pinch: lerp(a.pinch, b.pinch, k),
    intensity: lerp(a.intensity, b.intensity, k),
    params,
    station: near.station,
    pose: near.pose,
    event: b.event ?? null,
  };
}

export class PhraseRecorder {
  constructor({ maxSeconds = 14, maxPhrases = 6, minPoints = 4 } = {}) {
    this.maxSeconds = maxSeconds;
    this.maxPhrases = maxPhrases;
    this.minPoints = minPoints;
    this.trace = [];
    this.phrases = [];
    this.replaying = null;
    this.segmentStart = 0;
  }

  sample(s) {
    this.trace.push(s);
    const oldest = s.t - this.maxSeconds;
    let drop = 0;
    while (drop < this.trace.length && this.trace[drop].t < oldest) drop++;
    if (drop) this.trace.splice(0, drop);
  }

  markSegment(t) { this.segmentStart = t; }

  clearTrace() { this.trace = []; }

  get lastPhrase() { return this.phrases[0] ?? null; }

  inscribe(t, station) {
    const taken = this.trace.filter((s) => s.t >= this.segmentStart);
    if (taken.length < this.minPoints) return null;
    const t0 = taken[0].t;
    const points = taken.map((s) => ({ ...s, t: s.t - t0, params: { ...s.params } }));
    const duration = points[points.length - 1].t;
    const where = station ?? 'home';
    const existing = this.phrases.find((p) => p.station === where);
    if (existing) {
      existing.generations = (existing.generations || 1) + 1;
      existing.points = points;
      existing.duration = duration;
      this._toFront(existing);
      return existing;
    }
    const phrase = { id: `ph-${Math.round(t * 1000)}`, station: where, duration, generations: 1, points };
    this.phrases.unshift(phrase);
    if (this.phrases.length > this.maxPhrases) this.phrases.length = this.maxPhrases;
    return phrase;
  }

  develop(phrase) {
    if (!phrase) return null;
    phrase.generations = (phrase.generations || 1) + 1;
    this._toFront(phrase);
    return phrase;
  }

  _toFront(phrase) {
    const i = this.phrases.indexOf(phrase);
    if (i > 0) { this.phrases.splice(i, 1); this.phrases.unshift(phrase); }
  }

  startReplay(phrase, now) {
    if (!phrase || !Array.isArray(phrase.points) || phrase.points.length === 0) return false;
    this.replaying = { phrase, startedAt: now };
    return true;
  }

  stopReplay() { this.replaying = null; }

  get isReplaying() { return this.replaying !== null; }

  replayState(now) {
    if (!this.replaying) return null;
    const { phrase, startedAt } = this.replaying;
    const t = now - startedAt;
    const d = phrase.duration;
    if (t > d) { this.replaying = null; return null; }
    const frame = sampleAt(phrase.points, t);
    return { ...frame, params: { ...frame.params }, phrase, progress: d > 0 ? Math.max(0, t / d) : 1 };
  }
}
