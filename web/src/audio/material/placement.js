// What a recording must be to be placed in the field: a file no larger than
// PLACEMENT_FILE_LIMIT_BYTES (asked before its bytes are read or decoded), and sound long
// enough for what it is placed as, and not digital silence where silence would replace
// something (a silent bed or room). A refusal names the reason and the figure; nothing of the
// field changes. The played wave's own test for silence is its fingerprint (no stable pitch).
import { MIN_TONE_SECONDS, lastsAtLeast } from './sample.js';
import { isSilentTake } from '../loop/tape.js';

// 64 MB: about five and a half minutes of 16-bit stereo WAV at 48 kHz, which decodes to about
// twice that in the page.
export const PLACEMENT_FILE_LIMIT_BYTES = 64e6;

// The shortest sound each placement can serve: the fingerprint reads 0.6 s; a bed shorter than
// half a second is a buzz, not a layer; a room response needs a tenth of a second.
export const PLACEMENT_MIN_SECONDS = Object.freeze({ wave: MIN_TONE_SECONDS, bed: 0.5, chamber: 0.1 });

const VERBS = Object.freeze({ wave: 'PLAY AS INSTRUMENT', bed: 'LOOP AS LAYER', chamber: 'USE AS SPACE' });

export class PlacementRefused extends Error {
  constructor(reason) {
    super(reason);
    this.name = 'PlacementRefused';
  }
}

// A file's size, rounded up to a tenth of a megabyte so that one over the limit never reads as it.
const megabytes = (bytes) => `${(Math.ceil(bytes / 1e5) / 10).toFixed(1)} MB`;

/**
 * A length as the refusal names it: "1 FRAME" (below a millisecond), "250 ms", "2.40 s". It is
 * cut down, never rounded up, so a length short of a limit never reads as the limit itself.
 */
export function lengthText(frames, rate) {
  const seconds = frames / rate;
  if (seconds < 0.001) return `${frames} FRAME${frames === 1 ? '' : 'S'}`;
  if (seconds < 1) return `${Math.floor(seconds * 1000 + 1e-9)} ms`;
  return `${(Math.floor(seconds * 100 + 1e-9) / 100).toFixed(2)} s`;
}

/** Why a file of `bytes` bytes is not placed, or null. */
export function sizeRefusal(bytes) {
  if (!(bytes > PLACEMENT_FILE_LIMIT_BYTES)) return null;
  return `NOT PLACED · FILE TOO LARGE: ${megabytes(bytes)}, THE LIMIT IS ${PLACEMENT_FILE_LIMIT_BYTES / 1e6} MB`;
}

/** Why a decoded recording is not placed as `kind` ("wave", "bed", "chamber"), or null. */
export function soundRefusal(kind, buffer) {
  if (!buffer || typeof buffer.getChannelData !== 'function' || !(buffer.sampleRate > 0)) return null;
  const least = PLACEMENT_MIN_SECONDS[kind];
  if (!lastsAtLeast(buffer.length, buffer.sampleRate, least)) return `NOT PLACED · TOO SHORT TO ${VERBS[kind]}: ${lengthText(buffer.length, buffer.sampleRate)}, AT LEAST ${least} s`;
  if (kind !== 'wave' && isSilentTake(buffer)) return `NOT PLACED · SILENT, NOTHING TO ${VERBS[kind]}`;
  return null;
}

/** Throws PlacementRefused when the recording cannot serve as `kind`. */
export function refuseUnfit(kind, buffer) {
  const reason = soundRefusal(kind, buffer);
  if (reason) throw new PlacementRefused(reason);
}
