// The HANDMADE frame cost in a page: the whole aperture drawn `frames` times on a 1440 × 900
// canvas after 30 of warm-up, at HOME idle and while a station plays with a hand in view.
import { HandProtocol } from '../../web/src/hands/hand-protocol.js';
import { HandTutor } from '../../web/src/hands/hand-tutor.js';
import { renderHandmade } from '../../web/src/lenses/handmade/handmade-visuals.js';

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// An open right hand, 21 image-normalised points.
const HAND = [[0.5, 0.8], [0.42, 0.74], [0.37, 0.67], [0.34, 0.6], [0.31, 0.54], [0.45, 0.56], [0.44, 0.47], [0.44, 0.41], [0.44, 0.36],
  [0.5, 0.55], [0.5, 0.45], [0.5, 0.39], [0.5, 0.34], [0.55, 0.56], [0.56, 0.47], [0.56, 0.41], [0.56, 0.37],
  [0.6, 0.59], [0.62, 0.52], [0.63, 0.47], [0.64, 0.43]].map(([x, y]) => ({ x, y, z: 0 }));

export function measureHandmadeFrames({ frames = 300 } = {}) {
  const c = document.createElement('canvas');
  c.width = 1440;
  c.height = 900;
  const ctx = c.getContext('2d');
  const out = {};
  for (const scene of ['home idle', 'aperture, one hand']) {
    const p = new HandProtocol();
    const hands = scene === 'home idle' ? [] : [HAND];
    if (hands.length) {
      p.enterStation(0, 'DIRECT');
      for (let i = 0; i < 10; i++) p.ingest(hands, 1000 + 33 * i, 1.6);
    }
    const tutor = new HandTutor();
    const times = [];
    for (let f = 0; f < frames + 30; f++) {
      const t0 = performance.now();
      renderHandmade(ctx, 1440, 900, { t: 10 + f / 60, amp: 0.4 }, p, hands.length ? 'OBSERVING' : 'IDLE', 'detail', { tutor, presentationHands: hands });
      ctx.getImageData(0, 0, 1, 1);
      if (f >= 30) times.push(performance.now() - t0);
    }
    out[scene] = median(times);
  }
  return out;
}
