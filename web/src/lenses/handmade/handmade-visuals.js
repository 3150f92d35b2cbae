// The HANDMADE aperture, drawn whole each frame from the grammar's state, the sensor's status
// and the overlay flags, its layers in the order they cover each other. The camera image is never
// drawn: only the inferred hands, the sound object in play, the readout and the overlays.
import { FOOT_LIFT } from '../../hands/hand-navigation.js';
import { setFootLift, isFailedStatus } from './handmade-layout.js';
import { codexPlate } from './handmade-codex.js';
import {
  background, homeMark, marks, constellation, stationObject, strip, handsLayer, bridge,
} from './handmade-field.js';
import { afterimage, liveTrace, replayGhost, followScene } from './handmade-traces.js';
import { tutorLayer } from './handmade-tutor-plate.js';
import { header, footer, onset, onsetShown, lamp, crumb, tabs, ghostButtons } from './handmade-chrome.js';

/** One frame of the HANDMADE aperture. */
export function renderHandmade(ctx, w, h, state, protocol, status, detail, ui = {}) {
  setFootLift(Number.isFinite(ui.footLift) ? ui.footLift : FOOT_LIFT);
  const t = state && Number.isFinite(state.t) ? state.t : 0;
  const hands = Array.isArray(ui.presentationHands) ? ui.presentationHands : (protocol.hands || []);
  const playing = protocol.phase === 'playing';
  const failed = isFailedStatus(status);
  background(ctx, w, h, t, state && state.amp);
  homeMark(ctx, w, h, playing);
  marks(ctx, w, h, protocol.marks);
  if (ui.ghostOn) afterimage(ctx, w, h, protocol.recorder && protocol.recorder.phrases);
  if (playing) stationObject(ctx, w, h, protocol, t);
  else constellation(ctx, w, h, protocol);
  const tutorOn = Boolean(ui.tutor && ui.tutor.active);
  if (playing && !ui.codexOpen && !tutorOn) strip(ctx, w, h, protocol);
  if (ui.ghostOn) {
    liveTrace(ctx, w, h, protocol);
    if (ui.replayFrame) replayGhost(ctx, w, h, ui.replayFrame);
    if (ui.followFrame) followScene(ctx, w, h, ui.followFrame, hands, protocol.primaryIndex || 0);
  }
  if (tutorOn) tutorLayer(ctx, w, h, ui.tutor, status, playing);
  const metrics = handsLayer(ctx, w, h, hands, protocol);
  bridge(ctx, w, h, protocol.relation, metrics);
  header(ctx, w, protocol);
  footer(ctx, w, h, protocol, status, detail);
  const handInView = hands.length > 0;
  if (onsetShown(status, handInView, ui)) onset(ctx, w, h, status, t, failed, playing, playing && protocol.station && protocol.station.id === 'aperture');
  lamp(ctx, w, status, handInView, t);
  crumb(ctx, w, protocol, ui);
  if (ui.codexOpen) codexPlate(ctx, w, h, protocol, ui.codexPage || 0);
  tabs(ctx, w, ui, status);
  if (ui.ghostOn && !ui.codexOpen && !tutorOn) ghostButtons(ctx, w, protocol.recorder, Boolean(ui.followFrame && ui.followFrame.active));
}
