// Recorded-material operations of the live engine (rooms, the real pad, struck notes).
// Placeholder until the material loader lands.
export function setChamberIR(engine, id) { engine.chamberIR = id; return Promise.resolve(id); }
export function setProphetReal(engine, on) { engine.prophetReal = !!on; return Promise.resolve(engine.prophetReal); }
export function strike(_engine, _opts) { return Promise.resolve(false); }
