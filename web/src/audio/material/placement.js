// What a recording must be to be placed in the field: a file of at least
// PLACEMENT_MIN_FILE_BYTES and at most PLACEMENT_FILE_LIMIT_BYTES (asked before its bytes are
// read or decoded), a decoded length within PLACEMENT_SAMPLE_LIMIT (asked of its container's
// header before the decode allocates it), and sound long enough for what it is placed as, and
// not digital silence where silence would replace something (a silent bed or room). A refusal
// names the reason and the figure; nothing of the field changes. The played wave's own test
// for silence is its fingerprint (no stable pitch).
import { MIN_TONE_SECONDS, lastsAtLeast } from './sample.js';
import { readRecordingLength } from './recording-length.js';
import { isSilentTake } from '../loop/tape.js';

// 64 MB: about five and a half minutes of 16-bit stereo WAV at 48 kHz, which decodes to about
// twice that in the page.
export const PLACEMENT_FILE_LIMIT_BYTES = 64e6;

// The smallest file that can hold a recording: a WAV header and one frame. Anything less is
// refused in words, never handed to a decoder (one stalled for good on an empty file).
export const PLACEMENT_MIN_FILE_BYTES = 45;

// The most samples (frames × channels, at the page's rate) a placed recording may decode to:
// what the largest WAV the file limit admits holds at 44.1 kHz or more, played at 48 kHz
// (144 MB of decoded sound). A compressed file is bounded by the same figure.
export const PLACEMENT_SAMPLE_LIMIT = 36e6;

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
  if (bytes === 0) return 'NOT PLACED · EMPTY FILE: 0 BYTES, NOTHING TO DECODE';
  if (bytes > 0 && bytes < PLACEMENT_MIN_FILE_BYTES) return `NOT PLACED · FILE TOO SHORT TO HOLD A RECORDING: ${bytes} BYTE${bytes === 1 ? '' : 'S'}`;
  if (!(bytes > PLACEMENT_FILE_LIMIT_BYTES)) return null;
  return `NOT PLACED · FILE TOO LARGE: ${megabytes(bytes)}, THE LIMIT IS ${PLACEMENT_FILE_LIMIT_BYTES / 1e6} MB`;
}

// Minutes and seconds, "40:00 MIN"; `up` rounds up, so a length over a limit never reads as it.
function minutesText(seconds, up) {
  const whole = up ? Math.ceil(seconds - 1e-9) : Math.floor(seconds + 1e-9);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')} MIN`;
}

/** The samples a recording of `length` ({rate, channels, frames}) decodes to at `pageRate`. */
export function decodedSamples(length, pageRate) {
  return Math.ceil((length.frames * pageRate) / length.rate) * length.channels;
}

/**
 * Why a recording whose header says `length` ({rate, channels, frames}) is not placed as
 * `kind` on a page running at `pageRate`, or null: too long to hold, or too short to serve.
 */
export function lengthRefusal(kind, length, pageRate) {
  if (!length || !(pageRate > 0)) return null;
  const least = PLACEMENT_MIN_SECONDS[kind];
  if (least !== undefined && !lastsAtLeast(length.frames, length.rate, least)) {
    return `NOT PLACED · TOO SHORT TO ${VERBS[kind]}: ${lengthText(length.frames, length.rate)}, AT LEAST ${least} s`;
  }
  if (decodedSamples(length, pageRate) <= PLACEMENT_SAMPLE_LIMIT) return null;
  const channels = `${length.channels} CHANNEL${length.channels === 1 ? '' : 'S'}`;
  const limit = PLACEMENT_SAMPLE_LIMIT / (length.channels * pageRate);
  return `NOT PLACED · TOO LONG TO HOLD: ${minutesText(length.frames / length.rate, true)} IN ${channels}, THE LIMIT IS ${minutesText(limit, false)}`;
}

/**
 * Why the encoded recording `bytes` is not placed as `kind` on a page at `pageRate`, asked
 * before anything is decoded: its size, then the length its own header gives (a container
 * that carries none passes to the decoder).
 */
export function recordingRefusal(kind, bytes, pageRate) {
  const size = sizeRefusal(bytes ? bytes.byteLength : 0);
  return size || lengthRefusal(kind, readRecordingLength(bytes), pageRate);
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
