// The covers the instrument page means: an element that lies over a text or a control on purpose.
// The layout walk reads this list; any other cover is a problem. `over` is matched against the
// covering element and its ancestors, `under` (every element when absent) against what it covers.
export const INTENDED_COVERS = Object.freeze([
  { over: '.spine-drawer', why: 'a console drawer opens over the page until it is closed' },
  { over: '[role="dialog"], [role="alertdialog"]', why: 'a panel the operator must answer lies over the page' },
  { over: '.recovery-offer', under: '#aperture', why: 'the recovery offer waits over the lens drawing until it is answered' },
  { over: '#desktop-status', under: '.control-rail, .control-rail *, .aperture-frame *', why: 'the status line holds over the rail and the lens for a few seconds, then goes' },
]);

// The scrollers that scroll by design; any other box must hold what it holds, or show its scrollbar.
export const SCROLLERS = Object.freeze([
  { el: '#control-rail', why: 'the control rail scrolls vertically' },
  { el: '#lens-list', why: 'the lens list scrolls before it clips the rail foot' },
]);

// The type scale of the working surface, in CSS pixels (7: the state strip's keys; 8: chips and
// the observe-only mark; 12: the body and the narrow console values; 15: the wordmark; 28: the
// depth selection value). Overlays grow larger, up to the field-ready name.
export const TYPE_SCALE = Object.freeze([7, 8, 9, 10, 11, 12, 14, 15, 17, 28]);
export const OVERLAY_TYPE = Object.freeze({ within: '.arrival, .pathway-threshold, .field-ready, #boot-plate, .narrow-notice', max: 64 });
// No primary control is smaller than this; the exceptions are set smaller on purpose.
export const CONTROL_FLOOR = 10;
export const SMALL_CONTROLS = Object.freeze([
  { el: '.chamber-bar *', why: "OBSERVE's bar: 9 px capitals" },
  { el: '.ds-action', why: "a status line's action: the line's own size" },
  { el: '.bench-chip, .truth-chip, .depth-chip, .lens-caption-observed', why: 'provenance chips' },
  { el: '.state-strip-key', why: "the state strip's keys" },
]);
// Texts whose size and weight are set one by one.
export const NAMED_TYPE = Object.freeze([
  { el: '.depth-sel-value', size: 28, weight: 200 },
  { el: '.wordmark', size: 15, weight: 500 },
  { el: '.lens-caption-id', size: 9 },
  { el: '.lens-caption-name', size: 11 },
  { el: '.lens-caption-measure', size: 9 },
  { el: '.lens-caption-observed', size: 8 },
  { el: '.truth-chip', size: 9 },
  { el: '.chamber-btn', size: 9 },
]);
