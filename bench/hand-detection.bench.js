// The hand-landmark kit's confidences measured in Chromium: generated 640 × 480 frames with a
// hand (hand emoji, drawn hands; places and sizes across the picture) and without one (faces,
// empty rooms, textures), each as a still picture and held 12 frames as video. Prints, per
// setting and frame kind, the frames with a hand found. Then the large-hand table: the kit's
// fixture hand at 15 places per height, held still, looked at as the frame is and with the
// zoomed-out second look the lens takes when the frame as it is holds no hand, and the frames
// without a hand that a hand was found in.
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
  const HEIGHTS = [100, 160, 220, 300, 380];
  const views = [];
  for (const zoom of [false, true]) {
    views.push([zoom, await page.evaluate(async ({ zoom, heights }) => {
      const f = await import('/test/pages/handmade-frames.js');
      const { createKit } = await import('/web/src/lenses/handmade/kit.js');
      const { createHandFinder } = await import('/web/src/lenses/handmade/hand-finder.js');
      return f.measureSizes({ createKit, createHandFinder, heights, zoom });
    }, { zoom, heights: HEIGHTS })]);
  }
  console.log('');
  console.log('Places a held hand is found at, by its height in the 640 × 480 frame (the kit\'s settings, video mode, 12 frames held)');
  console.log(`| looked at | ${HEIGHTS.map((h) => `${h} px`).join(' | ')} | frames without a hand with a hand found |`);
  console.log(`|---|${HEIGHTS.map(() => '---:').join('|')}|---:|`);
  for (const [zoom, r] of views) {
    const cells = r.sizes.map((x) => `${x.found}/${x.of}`);
    console.log(`| ${zoom ? 'as it is, then zoomed out to 0.4 when empty' : 'as it is'} | ${cells.join(' | ')} | ${r.falseFrames} of ${r.noHandFrames} |`);
  }
} finally {
  await b.close();
}
