// Probe: the render bench's passes inside the desktop window (on bench-blank.html). Each pass is
// framed by "bench: start <pass>" and "bench: end <pass>" lines, so the driver can sample the
// window's memory while it runs.
import { finish, query, report } from './bench-report.js';
import { PASSES, benchRecipe, benchRoom, lastDigest, runPass } from './bench-render-passes.js';

const LOOP_S = Number(query.get('loop') || 60);
const only = query.get('passes');

finish(async () => {
  const room = await benchRoom('');
  const recipe = benchRecipe(room, LOOP_S);
  const rows = [];
  for (const [pass] of PASSES) {
    if (only && !only.split(',').includes(pass)) continue;
    await report(`bench: start ${pass}`);
    const r = await runPass('', pass, recipe);
    await report(`bench: end ${pass}`);
    rows.push({ pass, ...r, ...(await lastDigest('')) });
  }
  return { room, rows };
});
