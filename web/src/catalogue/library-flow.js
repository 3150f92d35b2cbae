// Presentation rules of the catalogue doorway; pure functions.

export function catalogueFieldPresentation({ session, pending = false, engaged = false, adapted = false } = {}) {
  if (!session) return Object.freeze({ visible: false, phase: 'FREE', guidance: '', name: '', meta: '' });
  const phase = pending ? 'STAGED' : engaged ? 'LIVE' : 'STANDBY';
  const guidance = engaged ? `${adapted ? 'SHAPED FROM BASE' : 'BASE FIELD'} · ALL LENSES OPEN` : 'ENGAGE TO HEAR';
  const meta = [session.code, session.meta].filter((part) => part !== undefined && part !== null && part !== '').join(' · ');
  return Object.freeze({ visible: true, phase, guidance, name: session.name || 'UNTITLED FIELD', meta });
}

export function clampRailWidth(value, min, max, fallback) {
  if (value === null || value === '') return fallback;
  const n = Number(value);
  if (!Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, n));
}

export function initialShelfOpen(category, hasSaved = false) {
  return category === 'SIGNALS' || (category === 'SAVED' && hasSaved === true);
}
