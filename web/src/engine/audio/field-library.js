// Field-library layers of the live engine (ambience operations). Placeholder until the layer
// loader lands: every operation is a harmless no-op.
export function ambienceAdd(_engine, _id, _opts) { return Promise.resolve(false); }
export function ambienceRemove(_engine, _id) {}
export function ambienceSetLevel(_engine, _id, _level) {}
export function ambienceClear(_engine) {}
export function ambienceList(_engine) { return []; }
