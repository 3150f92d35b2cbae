// SPECIMEN's decoded frames, step by step, the same in Chromium and in the desktop window: the
// driver samples the engine's resident memory after each step. "both" holds the two forms at
// once (two lenses, one per form), as a lens that kept every form it showed would.
const SET_BYTES = 60 * 600 * 600 * 4;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const held = [];

async function showUntilLoaded(lens) {
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  const end = performance.now() + 60000;
  for (;;) {
    lens.render(ctx, 100, 100, { t: 0, dt: 0, amp: 0, breath: { value: 0 }, voices: [], pokes: [] });
    if (lens.decodedBytes >= SET_BYTES) return;
    if (performance.now() > end) throw new Error('the specimen frames did not load');
    await sleep(20);
  }
}

export const SPECIMEN_STEPS = ['blank', 'one form', 'the other form', 'both forms held', 'released', '5 s later'];

/** Runs one step; answers the bytes the lenses say they hold decoded. */
export async function specimenStep(root, step) {
  const { createSpecimenLens } = await import(`${root}/src/lenses/specimen.js`);
  if (step === 'one form') {
    held.push(createSpecimenLens({ base: `${root}/assets/` }));
    await showUntilLoaded(held[0]);
  } else if (step === 'the other form') {
    held[0].alternate();
    await showUntilLoaded(held[0]);
  } else if (step === 'both forms held') {
    const other = createSpecimenLens({ base: `${root}/assets/` });
    held.push(other);
    await showUntilLoaded(other);
  } else if (step === 'released') {
    for (const lens of held) lens.release();
  } else if (step === '5 s later') {
    // Freed memory goes back to the system only when the engine's allocator gets round to it.
    await sleep(5000);
  }
  await sleep(500);
  return held.reduce((n, lens) => n + lens.decodedBytes, 0);
}
