// The tutor's layer: the ghost hand demonstrating the étude, its plate and the row of études.
import { PIG, wash, star } from '../common.js';
import { ETUDES } from '../../hands/hand-tutor.js';
import { clamp } from '../../util/numbers.js';
import { font, text, ring, fittedText, skeleton } from './handmade-draw.js';
import { GHOST_POSES, lerpPose, etudePose } from './handmade-ghosts.js';
import { topLayout, homeMarkAt, isFailedStatus, stationReach } from './handmade-layout.js';
import { HOME_HINT } from './handmade-field.js';

const { open: OPEN } = GHOST_POSES;

const STAGE_WORDS = { demonstrate: 'WATCH', practice: 'YOUR TURN', exercise: 'EXERCISE', done: 'DONE', complete: 'COMPLETE' };

// What the tutor's plate says where it would ask for the hand and the sensor has failed.
function tutorCameraWords(status) {
  if (!isFailedStatus(status)) return null;
  return status === 'UNAVAILABLE'
    ? ['NEEDS A CAMERA', 'THE TUTOR NEEDS A CAMERA - NONE IS AVAILABLE HERE; CONNECT ONE AND TAP TO RETRY']
    : ['NEEDS THE CAMERA', 'THE TUTOR NEEDS THE CAMERA - IT DID NOT OPEN; TAP TO TRY AGAIN'];
}

// The plate's height with its row of études under it; the short plate holds the row beside its bar.
const PLATE_H = 118;
const SHORT_H = 70;

/**
 * The tutor plate's left, width, top and height in a w × h aperture. At HOME, where the plate
 * would reach the SPACE station's tap area, a short plate stands left of it.
 */
export function tutorPlateAt(ctx, w, h, playing) {
  // A narrow aperture gives the plate its width, or the étude's line is cut to its number.
  let pw = w < 420 ? w - 28 : Math.min(w - 120, 560);
  let px = (w - pw) / 2;
  // Narrow, while playing: the plate's full width under the HOME mark and its name.
  if (playing && topLayout(w).compact) return { px, pw, top: homeMarkAt(w, h).y + 34 + 8, height: PLATE_H, short: false };
  // Narrow, at HOME: a tight plate in the band under the side stations' tap areas, above NODES'.
  if (topLayout(w).compact) {
    const reach = stationReach(w, h);
    const top = 0.36 * h + reach + 2;
    return { px, pw, top, height: 0.68 * h - reach - 2 - top, short: true, tight: true };
  }
  if (playing) {
    // While playing, the HOME mark's hint stands under it, left of the plate.
    ctx.font = font(9);
    const hintRight = homeMarkAt(w, h).x + ctx.measureText(HOME_HINT).width + 12;
    if (px < hintRight) {
      px = hintRight;
      pw = Math.max(200, Math.min(pw, w - px - 14));
    }
  }
  // Under the top band where the tabs fold down over the plate's span.
  const topAt = (x0, x1) => Math.max(52, topLayout(w).under(x0, x1) + 10);
  const top = topAt(px, px + pw);
  const reach = stationReach(w, h);
  if (!playing && top + PLATE_H > 0.22 * h - reach && px + pw > w / 2 - reach) {
    const side = w / 2 - reach - 6 - 14;
    if (side >= 200) return { px: 14, pw: side, top: topAt(14, 14 + side), height: SHORT_H, short: true };
  }
  return { px, pw, top, height: PLATE_H, short: false };
}

export function tutorLayer(ctx, w, h, tutor, status, playing) {
  ctx.fillStyle = wash(PIG.void, 0.45);
  ctx.fillRect(0, 0, w, h);
  const e = ETUDES[tutor.index] || ETUDES[0];
  if (tutor.stage === 'demonstrate' || tutor.stage === 'practice') {
    const size = 0.32 * Math.min(w, h);
    const pose = lerpPose(OPEN, etudePose(e), clamp(tutor.demoAmt));
    const to = (p) => ({ x: 0.5 * w + (p.x - 0.5) * size, y: 0.48 * h + (p.y - 0.6) * size });
    const alpha = tutor.stage === 'demonstrate' ? 0.72 : 0.20;
    skeleton(ctx, pose, to, PIG.ivory, alpha, 1.2, true);
    if (e.name === 'OPEN') { const home = homeMarkAt(w, h); ring(ctx, home.x, home.y, 26, PIG.amber, alpha); }
    text(ctx, 'GHOST', 0.5 * w, 0.48 * h + 0.45 * size, { align: 'center', color: PIG.ash, alpha, give: true });
  }
  const { px, pw, top, short, tight, height } = tutorPlateAt(ctx, w, h, playing);
  const camera = ['practice', 'exercise'].includes(tutor.stage) ? tutorCameraWords(status) : null;
  // The lines' offsets in the plate: the short plate packs them and draws the row beside the bar.
  // The tight plate leaves the étude's title out: its head names the étude.
  const at = tight ? { head: 10, title: null, line: 23, bar: height - 5, plate: height }
    : short ? { head: 14, title: 30, line: 46, bar: 60, plate: SHORT_H } : { head: 16, title: 34, line: 54, bar: 76, plate: 96 };
  const rowW = short ? 3 * 18 + 8 : 0;
  ctx.fillStyle = wash(PIG.void, 0.9);
  ctx.fillRect(px, top, pw, at.plate);
  ctx.strokeStyle = PIG.ash;
  ctx.strokeRect(px + 0.5, top + 0.5, pw - 1, at.plate - 1);
  if (tutor.stage === 'complete') {
    text(ctx, 'TUTOR', px + 16, top + (tight ? at.head : short ? 18 : 20), { color: PIG.amber, size: tight ? 9 : 11 });
    fittedText(ctx, tutor.instruction, px + 16, top + (tight ? at.line : short ? 40 : 44), pw - 32);
  } else {
    const two = (n) => String(n).padStart(2, '0');
    // The stage word at the right; the étude's line fills what it leaves, never running into it.
    const stage = camera ? camera[0] : STAGE_WORDS[tutor.stage] || '';
    ctx.font = font(9);
    const stageW = ctx.measureText(stage).width;
    text(ctx, stage, px + pw - 16, top + at.head, { align: 'right', color: camera ? PIG.iron : PIG.copper });
    fittedText(ctx, `ÉTUDE ${two(tutor.index + 1)} / ${two(ETUDES.length)} · ${e.name}`, px + 16, top + at.head, Math.max(20, pw - 32 - stageW - 12), { color: PIG.amber });
    if (at.title !== null) fittedText(ctx, e.title, px + 16, top + at.title, pw - 32, { size: 11 });
    fittedText(ctx, camera ? camera[1] : tutor.instruction, px + 16, top + at.line, pw - 32, { color: camera ? PIG.ivory : PIG.ivoryDim });
    const barW = pw - 32 - rowW;
    ctx.fillStyle = wash(PIG.ash, 0.5);
    ctx.fillRect(px + 16, top + at.bar, barW, 2);
    ctx.fillStyle = PIG.amber;
    ctx.fillRect(px + 16, top + at.bar, barW * clamp(tutor.progress), 2);
  }
  ETUDES.forEach((et, i) => {
    const x = short ? px + pw - 16 - 4 - (ETUDES.length - 1 - i) * 18 : px + pw / 2 + (i - 1) * 18;
    const y = short ? top + at.bar + 1 : top + 110;
    if (tutor.completed && tutor.completed.has(et.id)) star(ctx, x, y, 4, PIG.amber, 1);
    else ring(ctx, x, y, 4, i === tutor.index ? PIG.amber : PIG.ash, 1);
  });
}
