// How the breath page marks a plan's tier: research outlined in copper, experiential or
// advanced in iron, anything else plain ("research · advanced" is research).
export function breathTierClass(tier) {
  const t = String(tier || '');
  if (t.includes('research')) return 'tier-research';
  if (t.includes('experiential') || t.includes('advanced')) return 'tier-experiential';
  return '';
}
