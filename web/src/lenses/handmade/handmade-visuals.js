// The HANDMADE aperture, drawn whole each frame from the grammar's state, the sensor's status
// and the overlay flags, its layers in the order they cover each other. The camera image is never
// drawn: only the inferred hands, the sound object in play, the readout and the overlays.
import { FOOT_LIFT, handStationStripRects } from '../../hands/hand-navigation.js';
import { STATIONS } from '../../hands/hand-protocol.js';
import {
  setFootLift, isFailedStatus, topLayout, homeMarkAt, HOME_REACH, stationReach, diagButtonRect, onsetLayout,
  replayButtonRect, followButtonRect, clearTraceButtonRect, codexButtonRect, tutorButtonRect, fullButtonRect, ghostButtonRect,
} from './handmade-layout.js';
import { frameRoom, boxOf } from './handmade-room.js';
import { font } from './handmade-draw.js';
import { codexPlate } from './handmade-codex.js';
import {
  background, homeMark, marks, constellation, stationObject, strip, handsLayer, bridge,
} from './handmade-field.js';
import { afterimage, liveTrace, replayGhost, followScene } from './handmade-traces.js';
import { tutorLayer, tutorPlateAt } from './handmade-tutor-plate.js';
import { header, footer, onset, onsetShown, onsetTitle, lamp, crumb, tabs, ghostButtons } from './handmade-chrome.js';

// Before a layer is drawn, the frame's room holds what no text may cover: the tap areas, the
// stations' circles (their own texts aside), the top band, the tutor's plate and the onset's title.
function holdRoom(ctx, w, h, protocol, status, ui, onsetOn, failed) {
  frameRoom.clear();
  const playing = protocol.phase === 'playing';
  const tutorOn = Boolean(ui.tutor && ui.tutor.active);
  const top = topLayout(w);
  for (const r of [codexButtonRect(w), tutorButtonRect(w), fullButtonRect(w), ghostButtonRect(w), ...top.boxes]) frameRoom.hold(boxOf(r, 2));
  const rec = protocol.recorder;
  if (ui.ghostOn && !ui.codexOpen && !tutorOn && rec) {
    if (rec.lastPhrase) { frameRoom.hold(boxOf(replayButtonRect(w, h, playing), 2)); frameRoom.hold(boxOf(followButtonRect(w, h, playing), 2)); }
    if (rec.trace && rec.trace.length >= 2) frameRoom.hold(boxOf(clearTraceButtonRect(w, h, playing), 2));
  }
  if (failed && onsetOn && !ui.codexOpen && !tutorOn) frameRoom.hold(boxOf(diagButtonRect(w, h, playing, ui.footLift), 2));
  if (ui.codexOpen) return;
  if (tutorOn) {
    const { px, pw, top: y, height } = tutorPlateAt(ctx, w, h, playing);
    frameRoom.hold({ left: px - 2, right: px + pw + 2, top: y - 2, bottom: y + height });
  }
  if (playing) {
    const home = homeMarkAt(w, h);
    frameRoom.hold({ x: home.x, y: home.y, r: HOME_REACH + 1 }, 'home');
    if (!tutorOn) for (const r of handStationStripRects(w, h, ui.footLift)) frameRoom.hold(boxOf(r, 2), 'strip');
  } else {
    const reach = stationReach(w, h);
    for (const s of STATIONS) frameRoom.hold({ x: w * s.x, y: h * s.y, r: reach + 1 }, s.id);
  }
  if (onsetOn) {
    const at = onsetLayout(w, h, playing, status === 'IDLE' ? 'idle' : failed ? 'failed' : 'other', ui.footLift);
    // At HOME no text is drawn across the sensor's iris; while playing the station's own texts
    // (the nodes' names, the comb's numbers) keep their places over it.
    if (at.r > 0 && !playing) frameRoom.hold({ x: at.cx, y: at.cy, r: at.r + 2 });
    const { title, size } = onsetTitle(ctx, w, status, failed);
    ctx.font = font(size);
    const half = ctx.measureText(title).width / 2 + 2;
    frameRoom.hold({ left: w / 2 - half, right: w / 2 + half, top: at.title - size / 2 - 2, bottom: at.title + size / 2 + 2 });
  }
}

/** One frame of the HANDMADE aperture. */
export function renderHandmade(ctx, w, h, state, protocol, status, detail, ui = {}) {
  setFootLift(Number.isFinite(ui.footLift) ? ui.footLift : FOOT_LIFT);
  const t = state && Number.isFinite(state.t) ? state.t : 0;
  const hands = Array.isArray(ui.presentationHands) ? ui.presentationHands : (protocol.hands || []);
  const playing = protocol.phase === 'playing';
  const failed = isFailedStatus(status);
  const handInView = hands.length > 0;
  holdRoom(ctx, w, h, protocol, status, { ...ui, footLift: Number.isFinite(ui.footLift) ? ui.footLift : FOOT_LIFT }, onsetShown(status, handInView, ui), failed);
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
  if (onsetShown(status, handInView, ui)) onset(ctx, w, h, status, t, failed, playing, playing && protocol.station && protocol.station.id === 'aperture');
  lamp(ctx, w, status, handInView, t);
  crumb(ctx, w, protocol, ui);
  if (ui.codexOpen) codexPlate(ctx, w, h, protocol, ui.codexPage || 0);
  tabs(ctx, w, ui, status);
  if (ui.ghostOn && !ui.codexOpen && !tutorOn) ghostButtons(ctx, w, h, playing, protocol.recorder, Boolean(ui.followFrame && ui.followFrame.active));
}
