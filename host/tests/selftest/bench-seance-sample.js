// The camera reading's per-sample cost, measured the same way in Chromium and in the desktop
// window: a 640 × 480 canvas stands in for the camera's video (it changes every sample), each
// sample draws it at 96 × 72, reads it back and measures it; then the same with the
// observation drawing. `plate` sums the drawn observation of one fixed frame, so the two
// engines can be compared pixel for pixel.
export async function measureSamples({ root, samples = 300 }) {
  const { createSampler } = await import(`${root}/src/composition/reading.js`);
  const { drawObservation } = await import(`${root}/src/composition/reading-observation.js`);
  const source = document.createElement('canvas');
  source.width = 640;
  source.height = 480;
  const sctx = source.getContext('2d');
  const paint = (i) => {
    sctx.fillStyle = '#203040';
    sctx.fillRect(0, 0, 640, 480);
    sctx.fillStyle = '#e0c8a0';
    sctx.fillRect(200, 120 + 60 * Math.sin(i / 9), 240, 180);
  };
  const plateCanvas = document.createElement('canvas');
  plateCanvas.width = 460;
  plateCanvas.height = 330;
  const pctx = plateCanvas.getContext('2d');
  const run = (draw) => {
    const sampler = createSampler(document);
    const motion = [];
    const times = [];
    // Timed in batches of ten: the engines' clocks step in 0.1 ms and 1 ms.
    let t0 = performance.now();
    for (let i = 0; i < samples + 20; i += 1) {
      paint(i);
      const m = sampler.sample(source);
      if (m.diff !== null) motion.push({ t: i * 0.07, diff: m.diff });
      if (draw) drawObservation(pctx, 460, 330, { image: sampler.image, motion, seconds: 24, elapsed: i * 0.07 }, sampler.scratch);
      pctx.getImageData(0, 0, 1, 1);
      if (i === 19) t0 = performance.now();
      if (i >= 20 && (i - 19) % 10 === 0) {
        const now = performance.now();
        times.push((now - t0) / 10);
        t0 = now;
      }
    }
    return times;
  };
  const sample = run(false);
  const withDrawing = run(true);
  const fixed = createSampler(document);
  paint(0);
  fixed.sample(source);
  drawObservation(pctx, 460, 330, { image: fixed.image, motion: [], seconds: 24, elapsed: 12 }, fixed.scratch);
  // Inside the plate's image rectangle, where an ignored filter would show.
  const px = pctx.getImageData(90, 20, 280, 200).data;
  const plate = [0, 0, 0];
  for (let p = 0; p < px.length; p += 4) for (let c = 0; c < 3; c += 1) plate[c] += px[p + c];
  return { sample, withDrawing, plate: plate.map((v) => (v / (280 * 200)).toFixed(2)) };
}
