// What the instrument just did, in its own words: the saved-to-library and guide-mark lines and
// the states, labels and notes of the live-input capture. Pure: no engine state, no DOM.

export const CAPTURE = Object.freeze({
  READY: 'ready', RECORDING: 'recording', COMPLETE: 'complete', HELD: 'held',
  PLACED_INSTRUMENT: 'placed-instrument', PLACED_LAYER: 'placed-layer', PLACED_SPACE: 'placed-space',
});

const placement = (label, hint) => Object.freeze({ label, hint });
export const PLACEMENT = Object.freeze({
  INSTRUMENT: placement('PLAY AS INSTRUMENT', 'Turns the capture into pitched playable material.'),
  LAYER: placement('LOOP AS LAYER', 'Repeats the capture as a continuous field layer.'),
  SPACE: placement('USE AS SPACE · EXPERIMENTAL', 'Uses the capture to colour the field as a chamber response. Unreliable with ordinary microphone captures.'),
});

export const LIBRARY_LOCATION = 'Available in Catalogue → My Library';
export const SAVE_FAILURE_LINE = 'COULD NOT SAVE — LOCAL STORAGE UNAVAILABLE';
export const HELD_CAPTURE_NOTE = 'The held input capture is TEMPORARY — it lives in this session only, is not saved to disk or persistence, and the next capture replaces it. FIELD OUTPUT (RECORD FIELD WAV) is separate: that exports the processed field to a WAV file.';
export const POST_PLACEMENT_NOTE = 'After placing: all three keep following the field controls and can be frozen. INSTRUMENT (the played timbre) is saved inside a Moment and restored on reopen. LAYER and SPACE shape the live field but are not restored when a saved field is reopened.';

const two = (n) => String(n).padStart(2, '0');
const whole = (count) => Math.max(0, Math.floor(Number.isFinite(Number(count)) ? Number(count) : 0));

export function formatClock(ms) {
  const s = Number.isFinite(ms) ? Math.max(0, Math.floor(ms / 1000)) : 0;
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

export function saveSuccessLine(name) {
  const n = typeof name === 'string' ? name.trim() : '';
  return `SAVED TO MY LIBRARY · ${n || 'FIELD'}`;
}

export const markConfirmation = (index, elapsedMs) => `MARK ${two(index)} ADDED · ${formatClock(elapsedMs)}`;

export function markCountLabel(count) {
  const n = whole(count);
  return n === 0 ? 'NO MARKS YET' : `MARKS THIS SESSION · ${two(n)}`;
}

export function markSessionSummary(count) {
  const n = whole(count);
  return n === 0 ? 'SESSION ENDED · NO MARKS TAKEN' : `SESSION ENDED · ${n} MARK${n === 1 ? '' : 'S'} — each sealed as a Moment in My Library`;
}

const PLACED_TAIL = ' · SHAPING CONTINUES IN THE CURRENT FIELD';
export function captureStateLine(state, remaining) {
  switch (state) {
    case CAPTURE.RECORDING: {
      const r = Number.isFinite(remaining) ? Math.max(0, remaining) : 3;
      return `RECORDING · ${r.toFixed(1)}s`;
    }
    case CAPTURE.COMPLETE: return 'CAPTURE COMPLETE';
    case CAPTURE.HELD: return 'READY TO PREVIEW OR PLACE';
    case CAPTURE.PLACED_INSTRUMENT: return `PLACED AS INSTRUMENT${PLACED_TAIL}`;
    case CAPTURE.PLACED_LAYER: return `PLACED AS LAYER${PLACED_TAIL}`;
    case CAPTURE.PLACED_SPACE: return `PLACED AS SPACE${PLACED_TAIL}`;
    default: return 'READY TO CAPTURE';
  }
}

export const heldBadgeLabel = (has) => (has ? 'HELD INPUT CAPTURE · TEMPORARY' : 'NO HELD CAPTURE');
