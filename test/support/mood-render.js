// Offline renders of MOOD's room, loaded by a Chromium page as "/test/support/mood-render.js".
// The material is a WAV the test writes: a burst of seeded noise, then a steady tone.
import { MoodAudio } from '/web/src/rooms/mood-audio.js';

const RATE = 48000;

/** COPPER COAST without its bed, and a room at the far ends of what a room may hold: the longest decay, the brightest damping, the shortest lines, handles over the whole range. */
export async function extremeRooms() {
  const { COPPER_COAST, cloneRoom } = await import('/web/src/rooms/room.js');
  const copper = cloneRoom(COPPER_COAST);
  copper.bed.enabled = false;
  const far = cloneRoom(copper);
  far.id = 'far';
  Object.assign(far.space, { decay: 0.94, dampingHz: 16000, wet: 1, delaysMs: [17, 19, 23, 29] });
  far.handles = [{ id: 'brightness', min: 0, max: 1 }, { id: 'wind', min: 0, max: 1 }];
  return [copper, far];
}

/** 16-bit mono WAV bytes of `seconds`: `burst` s of seeded noise from `at`, then a 440 Hz tone (when `tone`). */
export function materialWav({ seconds = 3, at = 0, burst = 0.2, tone = true } = {}) {
  const n = Math.round(RATE * seconds);
  const wav = new DataView(new ArrayBuffer(44 + n * 2));
  const put = (o, s) => { for (let i = 0; i < s.length; i++) wav.setUint8(o + i, s.charCodeAt(i)); };
  put(0, 'RIFF'); wav.setUint32(4, 36 + n * 2, true); put(8, 'WAVEfmt '); wav.setUint32(16, 16, true);
  wav.setUint16(20, 1, true); wav.setUint16(22, 1, true); wav.setUint32(24, RATE, true); wav.setUint32(28, RATE * 2, true);
  wav.setUint16(32, 2, true); wav.setUint16(34, 16, true); put(36, 'data'); wav.setUint32(40, n * 2, true);
  let seed = 20261224;
  const from = Math.round(at * RATE);
  const to = from + Math.round(burst * RATE);
  for (let i = from; i < n; i++) {
    let v = 0;
    if (i < to) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      v = seed / 1073741824 - 1;
    } else if (tone) {
      v = Math.sin((2 * Math.PI * 440 * (i - to)) / RATE);
    } else break;
    wav.setInt16(44 + i * 2, Math.round(12000 * v), true);
  }
  return wav.buffer;
}

/**
 * Renders `seconds` of `room` with `material` looping through it, and answers the peak and the
 * RMS of every whole second, of the wet sum (`tap` "wet": the network itself, before master and
 * limiter) or of the output. `script(mood, at)` may schedule calls at render times.
 */
export async function renderRoom(room, { seconds, material, handles = {}, route = 'ring', master = 0.82, tap = 'wet' }, script = () => {}) {
  const ctx = new OfflineAudioContext(2, Math.ceil(seconds * RATE), RATE);
  const mood = new MoodAudio(room, { createContext: () => ctx });
  mood.setMaster(master);
  await mood.engage();
  for (const [id, v] of Object.entries(handles)) mood.setHandle(id, v);
  mood.setRoute(route, true);
  if (tap === 'wet') {
    mood.graph.limiter.disconnect();
    mood.graph.wetSum.connect(ctx.destination);
  }
  if (material) await mood.loadMaterial(material.slice(0), 'material');
  const pending = [];
  const at = (t, fn) => pending.push(ctx.suspend(Math.ceil((t * RATE) / 128) * 128 / RATE).then(() => { fn(); return ctx.resume(); }));
  script(mood, at);
  const out = await ctx.startRendering();
  await Promise.all(pending);
  const peaks = [];
  const rms = [];
  for (let s = 0; s < Math.floor(seconds); s++) {
    let p = 0;
    let sum = 0;
    for (let c = 0; c < out.numberOfChannels; c++) {
      const x = out.getChannelData(c);
      for (let i = s * RATE; i < (s + 1) * RATE; i++) {
        const a = Math.abs(x[i]);
        if (!(a <= p)) p = a; // NaN counts as a peak
        sum += x[i] * x[i];
      }
    }
    peaks.push(p);
    rms.push(Math.sqrt(sum / (RATE * out.numberOfChannels)));
  }
  return { peaks, rms };
}
