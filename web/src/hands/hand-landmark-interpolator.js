// The drawing's copy of the hands, one camera frame behind the observations so it moves
// continuously between inferences; the grammar and the sound use every observation at once.

const n = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function copyHands(hands) {
  return hands.map((hand) => (Array.isArray(hand) ? hand : []).map((p) => {
    const q = { x: n(p?.x), y: n(p?.y), z: n(p?.z) };
    if (typeof p?.visibility === 'number' && Number.isFinite(p.visibility)) q.visibility = p.visibility;
    return q;
  }));
}

export class HandLandmarkInterpolator {
  constructor({ delayMs = 1000 / 30 } = {}) {
    this.delayMs = Number.isFinite(delayMs) ? Math.max(0, delayMs) : 1000 / 30;
    this.reset();
  }

  reset() {
    this.previous = null;
    this.current = null;
  }

  push(hands, atMs) {
    if (!Array.isArray(hands) || hands.length === 0) { this.reset(); return; }
    if (!Number.isFinite(atMs)) return;
    const next = { at: atMs, hands: copyHands(hands) };
    const cur = this.current;
    if (!cur || cur.hands.length !== next.hands.length || atMs <= cur.at) {
      this.previous = next;
      this.current = next;
    } else {
      this.previous = cur;
      this.current = next;
    }
  }

  sample(nowMs) {
    const cur = this.current;
    if (!cur) return [];
    const prev = this.previous;
    if (!prev || prev === cur) return copyHands(cur.hands);
    const raw = (nowMs - this.delayMs - prev.at) / Math.max(1, cur.at - prev.at);
    const t = Number.isFinite(raw) ? Math.min(1, Math.max(0, raw)) : 1;
    return cur.hands.map((hand, h) => hand.map((q, i) => {
      const p = prev.hands[h][i] || q;
      const out = { x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t, z: p.z + (q.z - p.z) * t };
      if (q.visibility !== undefined) out.visibility = q.visibility;
      return out;
    }));
  }
}
