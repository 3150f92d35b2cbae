// The HANDMADE lens's overlays as the operator taps them: the codex turns its pages where the
// aperture is too small for the whole plate, and closes on a tap outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HandProtocol } from '../../../../web/src/hands/hand-protocol.js';
import { HandTutor } from '../../../../web/src/hands/hand-tutor.js';
import { HandFollow } from '../../../../web/src/hands/hand-follow.js';
import { createHandDiagnostics } from '../../../../web/src/hands/hand-diagnostics.js';
import { createHandmadeLens } from '../../../../web/src/lenses/handmade/handmade.js';
import { codexButtonRect } from '../../../../web/src/lenses/handmade/handmade-layout.js';
import { codexLayout } from '../../../../web/src/lenses/handmade/handmade-codex.js';

// A lens on a page that exposes no camera: nothing here may open one.
function lensWithoutCamera() {
  const quiet = { log() {}, info() {}, warn() {}, error() {}, debug() {} };
  const env = {
    doc: null, win: null, nav: { platform: 'Linux', userAgent: 'test' },
    now: () => 1000, setTimeout: () => 0, clearTimeout() {}, console: quiet, search: () => '',
  };
  const protocol = new HandProtocol();
  const tutor = new HandTutor();
  const diagnostics = createHandDiagnostics({ now: () => 1000, log: quiet, environment: () => ({ userAgent: 'test', platform: 'Linux' }) });
  const kit = { landmarker: null, landmarker$: async () => { throw new Error('no kit here'); } };
  const lens = createHandmadeLens({ protocol, tutor, follow: new HandFollow(), diagnostics, env, kit });
  lens.init();
  return { lens, protocol, tutor };
}

test('a codex too tall for the aperture turns its pages on a tap on the plate and closes on a tap beside it', () => {
  const { lens } = lensWithoutCamera();
  const [w, h] = [600, 420];
  const plate = codexLayout(w, h);
  assert.equal(plate.pages.length, 4);
  const tab = codexButtonRect(w);
  lens.onPointer('down', tab.x + 5, tab.y + 5, w, h);
  assert.equal(lens.codexOpen, true);
  const inside = [plate.rect.x + plate.rect.w / 2, plate.rect.y + plate.rect.h / 2];
  const pages = [];
  for (let i = 0; i < 4; i++) {
    lens.onPointer('down', ...inside, w, h);
    pages.push(lens.codexPage);
  }
  assert.deepEqual(pages, [1, 2, 3, 0]);
  assert.equal(lens.codexOpen, true);
  lens.onPointer('down', 4, h - 4, w, h);
  assert.equal(lens.codexOpen, false);
  // Where the whole plate fits, a tap on it closes it, as anywhere else.
  lens.onPointer('down', 1012 - 100, 20, 1012, 772);
  assert.equal(lens.codexOpen, true);
  const big = codexLayout(1012, 772).rect;
  lens.onPointer('down', big.x + 40, big.y + 40, 1012, 772);
  assert.equal(lens.codexOpen, false);
});
