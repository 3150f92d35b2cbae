// The hand-landmark kit's confidences measured in Chromium: generated 640 × 480 frames with a
// hand (hand emoji, drawn hands; places and sizes across the picture) and without one (faces,
// empty rooms, textures), each as a still picture and held 12 frames as video. Prints, per
// setting and frame kind, the frames with a hand found.
import { launchBrowser } from '../test/support/browser.js';

const SETTINGS = [[0.2, 0.2, 0.2], [0.3, 0.3, 0.3], [0.45, 0.45, 0.45], [0.6, 0.55, 0.5]];
const KINDS = [['emoji', 45], ['drawn', 45], ['face', 16], ['room', 12], ['texture', 15]];

const b = await launchBrowser();
try {
  const { page } = await b.open('/test/pages/foundation.html');
  page.setDefaultTimeout(900000);
  console.log('| detection / presence / tracking | kind | frames | found still | found as video | video frames with a hand |');
  console.log('|---|---|---|---|---|---|');
  for (const [d, p, t] of SETTINGS) {
    const options = { numHands: 2, minHandDetectionConfidence: d, minHandPresenceConfidence: p, minTrackingConfidence: t };
    const rows = await page.evaluate(async ({ options, kinds }) => {
      const { measureKit } = await import('/test/pages/handmade-frames.js');
      const { createKit } = await import('/web/src/lenses/handmade/kit.js');
      return measureKit({ options, kinds, createKit });
    }, { options, kinds: KINDS });
    for (const [kind] of KINDS) {
      const of = rows.filter((r) => r.kind === kind);
      const video = of.reduce((s, r) => s + r.found, 0);
      const held = of.reduce((s, r) => s + r.hold, 0);
      console.log(`| ${d} / ${p} / ${t} | ${kind} | ${of.length} | ${of.filter((r) => r.still).length} | ${of.filter((r) => r.found).length} | ${video} of ${held} |`);
    }
  }
} finally {
  await b.close();
}
