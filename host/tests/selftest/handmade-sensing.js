// Probe: HANDMADE in the real window with a hand in view. The window under Xvfb has no camera,
// so the page's camera request answers a canvas stream of the kit's fixture hand; from there on
// the lens's own path runs: video, frames, inference, the grammar and the engine.
// With "thread=page" in the query the lens infers on the page's thread (the bench's comparison).
import { finish, query } from './bench-report.js';
import { fixtureCamera, measureSensing } from './handmade-rates.js';

finish(async () => {
  await fixtureCamera();
  return measureSensing({ onPage: query.get('thread') === 'page' });
});
