// ENGAGE and STANDBY on a page clock the test moves: the session's elapsed time, its restart
// and its end, and the transport's label following the engine.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createTransport } from '../../../../web/src/instrument/shell/transport.js';

function rig() {
  const { document } = new JSDOM('<button id="engage"><span id="engage-label">STANDBY</span></button>').window;
  let t = 10_000;
  const audio = { engaged: false, engage() { this.engaged = true; }, standby() { this.engaged = false; } };
  const seance = { active: false, ended: 0, end() { this.ended += 1; this.active = false; } };
  const lensView = { pokes: [] };
  const transport = createTransport({
    doc: document, audio, seance, lenses: [], lensView, parts: {}, guard: (_n, fn) => fn(), now: () => t,
  });
  return { transport, audio, seance, lensView, document, advance: (ms) => { t += ms; } };
}

test('the session runs on the page clock from ENGAGE, restarts on a new start and ends at STANDBY', () => {
  const { transport, audio, document, advance } = rig();
  assert.equal(transport.elapsedMs(), 0);
  assert.equal(transport.sessionStart, null);
  transport.toggleEngage();
  assert.equal(audio.engaged, true);
  assert.equal(document.getElementById('engage-label').textContent, 'PLAYING');
  assert.equal(document.getElementById('engage').dataset.state, 'engaged');
  advance(65_250);
  assert.equal(transport.elapsedMs(), 65_250);
  transport.markSessionStart();
  advance(1_500);
  assert.equal(transport.elapsedMs(), 1_500, 'a new start counts from itself');
  transport.clearSessionStart();
  assert.equal(transport.elapsedMs(), 0);
  transport.markSessionStart();
  advance(400);
  transport.toggleEngage();
  assert.equal(audio.engaged, false);
  assert.equal(transport.elapsedMs(), 0, 'STANDBY ends the session');
  assert.equal(document.getElementById('engage-label').textContent, 'STANDBY');
});

test('STANDBY ends a running séance and clears the pokes; ensureEngaged only ever engages', () => {
  const { transport, audio, seance, lensView } = rig();
  transport.ensureEngaged();
  transport.ensureEngaged();
  assert.equal(audio.engaged, true);
  seance.active = true;
  lensView.pokes.push({ x: 1, y: 2 });
  transport.toggleEngage();
  assert.equal(seance.ended, 1);
  assert.equal(audio.engaged, false);
  assert.equal(lensView.pokes.length, 0);
});
