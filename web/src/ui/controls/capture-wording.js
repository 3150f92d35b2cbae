// The live-input capture's states, placements and notes, as the input section says them.

export const CAPTURE = Object.freeze({
  READY: 'ready',
  RECORDING: 'recording',
  COMPLETE: 'complete',
  HELD: 'held',
  PLACED_INSTRUMENT: 'placed-instrument',
  PLACED_LAYER: 'placed-layer',
  PLACED_SPACE: 'placed-space',
});

export const PLACEMENTS = Object.freeze({
  INSTRUMENT: Object.freeze({ label: 'PLAY AS INSTRUMENT', hint: 'Turns the capture into pitched playable material.' }),
  LAYER: Object.freeze({ label: 'LOOP AS LAYER', hint: 'Repeats the capture as a continuous field layer.' }),
  SPACE: Object.freeze({
    label: 'USE AS SPACE · EXPERIMENTAL',
    hint: 'Uses the capture to colour the field as a chamber response. Unreliable with ordinary microphone captures.',
  }),
});

export const SAVE_FAILURE_LINE = 'COULD NOT SAVE — LOCAL STORAGE UNAVAILABLE';
export const HELD_CAPTURE_NOTE = 'The held input capture is TEMPORARY — it lives in this session only, is not saved to disk or persistence, and the next capture replaces it. FIELD OUTPUT (RECORD FIELD WAV) is separate: that exports the processed field to a WAV file.';
export const POST_PLACEMENT_NOTE = 'After placing: all three keep following the field controls and can be frozen. INSTRUMENT (the played timbre) is saved inside a Moment and restored on reopen. LAYER and SPACE shape the live field but are not restored when a saved field is reopened.';

const PLACED = Object.freeze({
  [CAPTURE.PLACED_INSTRUMENT]: 'PLACED AS INSTRUMENT · SHAPING CONTINUES IN THE CURRENT FIELD',
  [CAPTURE.PLACED_LAYER]: 'PLACED AS LAYER · SHAPING CONTINUES IN THE CURRENT FIELD',
  [CAPTURE.PLACED_SPACE]: 'PLACED AS SPACE · SHAPING CONTINUES IN THE CURRENT FIELD',
});

export function captureStateLine(state, remaining) {
  switch (state) {
    case CAPTURE.RECORDING: {
      const r = Number.isFinite(remaining) ? Math.max(0, remaining) : 3;
      return `RECORDING · ${r.toFixed(1)}s`;
    }
    case CAPTURE.COMPLETE: return 'CAPTURE COMPLETE';
    case CAPTURE.HELD: return 'READY TO PREVIEW OR PLACE';
    default: return PLACED[state] || 'READY TO CAPTURE';
  }
}

export const heldBadgeLabel = (has) => (has ? 'HELD INPUT CAPTURE · TEMPORARY' : 'NO HELD CAPTURE');
