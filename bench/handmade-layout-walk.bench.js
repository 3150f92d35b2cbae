// Prints the HANDMADE layout walk: per state at each size, the texts and tap areas that lie over
// one another or over a station.
import { walkHandmade } from '../test/support/handmade-layout-walk.js';

// HANDMADE_SHOTS=folder saves each state's aperture there too.
const { counts, all } = await walkHandmade(undefined, { shots: process.env.HANDMADE_SHOTS || null });
console.log('HANDMADE aperture: texts and tap areas over one another or over a station, per state');
console.log('| size | state | status | overlaps |');
console.log('|---|---|---|---:|');
for (const [size, label, state, n] of counts) console.log(`| ${size} | ${label} | ${state} | ${n} |`);
console.log('');
for (const line of all) console.log(`- ${line}`);
