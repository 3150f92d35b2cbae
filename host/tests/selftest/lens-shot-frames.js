// One lens drawn with a fixed state on a plain canvas, the same in Chromium and in the desktop
// window, so screenshots of the two can be compared: the PNG, the share of pixels lit in the
// lens's pigment, the mean luminance and, for SPECIMEN, how soft its bloom is. `root` is where
// the web folder is served ('' in the window, '/web' on the test server).
const PIGMENTS = { neural: 'sage', specimen: 'amber' };
const VOICES = [
  { on: true, freq: 136.1, wave: 'sine', level: 0.5 }, { on: true, freq: 204.15, wave: 'sine', level: 0.22 },
  { on: true, freq: 272.2, wave: 'sine', level: 0.14 },
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function pigmentShare(data, rgb) {
  const base = [20, 18, 24];
  const dir = rgb.map((v, i) => v - base[i]);
  const dn = Math.hypot(...dir);
  let lit = 0;
  let lum = 0;
  for (let i = 0; i < data.length; i += 4) {
    const d0 = data[i] - base[0];
    const d1 = data[i + 1] - base[1];
    const d2 = data[i + 2] - base[2];
    lum += 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
    const n = Math.hypot(d0, d1, d2);
    if (n >= 12 && (d0 * dir[0] + d1 * dir[1] + d2 * dir[2]) / (n * dn) > 0.97) lit++;
  }
  const px = data.length / 4;
  return { share: lit / px, meanLum: lum / px };
}

// Of the bloom's pixels that are not clear, the share that are neither clear nor solid: a
// blurred bloom is mostly soft edge, an unblurred one mostly lines.
function softShare(canvas) {
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  let any = 0;
  let soft = 0;
  for (let i = 3; i < data.length; i += 4) {
    if (data[i] > 0) any++;
    if (data[i] > 0 && data[i] < 96) soft++;
  }
  return any ? soft / any : 0;
}

export async function shootLens({ root, file, name, frames = 90, w = 960, h = 600 }) {
  const mod = await import(`${root}/src/lenses/${file}.js`);
  const common = await import(`${root}/src/lenses/common.js`);
  const factory = Object.values(mod).find((f) => typeof f === 'function' && /^create\w+Lens$/.test(f.name));
  const lens = factory({ base: `${root}/assets/`, now: () => 417 });
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const ctx = c.getContext('2d');
  ctx.fillStyle = common.PIG.void;
  ctx.fillRect(0, 0, w, h);
  lens.init();
  const breath = { value: 0.6, phase: 'EX', inhale: 4, hold: 0, exhale: 6, cyclePhase: 0.73 };
  const state = (f) => ({ t: 10 + f / 60, dt: 1 / 60, amp: 0.6, breath, voices: VOICES, engaged: true, pokes: [] });
  if (file === 'specimen') {
    lens.render(ctx, w, h, state(0));
    const end = performance.now() + 30000;
    while (lens.decodedBytes < 60 * 600 * 600 * 4) {
      if (performance.now() > end) throw new Error('the specimen frames did not load');
      await sleep(20);
    }
  }
  for (let f = 0; f < frames; f++) lens.render(ctx, w, h, state(f));
  const stats = pigmentShare(ctx.getImageData(0, 0, w, h).data, common.pigmentRgb(common.PIG[PIGMENTS[file]]));
  return { name, ...stats, bloomSoft: lens.bloom ? softShare(lens.bloom) : null, png: c.toDataURL('image/png') };
}
