// Probe: the HANDMADE drawing inside the desktop window at each size the driver gives it: the
// readout clear of the station strip and of the page's caption while a station plays, and every
// page of the codex plate inside the aperture and clear of the caption. After each state it
// reports "handmade: shot <name> <the aperture as a PNG data URL>".
import { finish, report, query } from './bench-report.js';
import { until } from './layout-walk.js';

const SIZES = (query.get('sizes') || '1100x660,1440x900').split(',').map((s) => s.split('x').map(Number));
const meets = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
const show = (r) => `"${r.text || ''}" [${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.right - r.left)}×${Math.round(r.bottom - r.top)}]`;

// The aperture as drawn, for the driver to keep: the window's view is not in an X screenshot.
async function shot(name) {
  await report(`handmade: shot ${name} ${document.getElementById('aperture').toDataURL('image/png')}`);
}

// The first frame's texts that satisfy `holds`.
async function textsWhere(holds, what) {
  let texts = [];
  await until(window, () => holds((texts = window.ULMA.lensTextBoxes())), what, 100000);
  return texts;
}

finish(async () => {
  await until(window, () => window.__rarareviBooted === true, 'the instrument booting', 100000);
  const { handProtocol: grammar } = await import('/src/hands/hand-protocol.js');
  const codex = await import('/src/lenses/handmade/handmade-codex.js');
  const { GHOST_POSES } = await import('/src/lenses/handmade/handmade-ghosts.js');
  const places = await import('/src/lenses/handmade/handmade-layout.js');
  const nav = await import('/src/hands/hand-navigation.js');
  const { FADE_SECONDS } = await import('/src/instrument/shell/crossfade.js');
  const lens = window.ULMA.lenses[12];
  // The pictures are of HANDMADE alone: the lens is chosen once and its cross-fade let run out.
  window.ULMA.setLens(12);
  const chosen = performance.now();
  const frame = window.ULMA.frame;
  await until(window, () => performance.now() - chosen > FADE_SECONDS * 1000 && window.ULMA.frame > frame + 2, 'the cross-fade to HANDMADE', 100000);
  // An open hand: the codex's open ghost pose placed in the picture.
  const open = GHOST_POSES.open.map((p) => ({ x: 0.5 + (p.x - 0.5) * 0.35, y: 0.5 + (p.y - 0.6) * 0.35, z: 0 }));
  const problems = [];
  const checked = [];
  for (const [w, h] of SIZES) {
    await report(`handmade: size ${w}x${h}`);
    await until(window, () => innerWidth === w && innerHeight === h, `the window at ${w}x${h}`, 100000);
    window.ULMA.lensTextBoxes();
    const box = document.getElementById('aperture').getBoundingClientRect();
    const [aw, ah] = [Math.round(box.width), Math.round(box.height)];
    const caption = [...document.querySelectorAll('#aperture-frame .truth-footer, #aperture-frame .stance, #aperture-frame [id^="lens-caption"]')]
      .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0).map((r) => ({ text: 'the caption', left: r.left, top: r.top, right: r.right, bottom: r.bottom }));

    lens.onKey({ code: 'Digit2', key: '@', shiftKey: true });
    const t0 = performance.now();
    for (let i = 0; i < 10; i++) grammar.ingest([open], t0 + i * 33, aw / ah);
    const playing = await textsWhere((t) => t.some((x) => x.text.startsWith('MOVE ')), 'the readout of a moving hand');
    const readout = playing.find((x) => x.text.startsWith('MOVE '));
    const strip = nav.handStationStripRects(aw, ah, lens.footLift).map((r, i) => ({ text: `strip box ${i + 1}`, left: box.left + r.x, top: box.top + r.y, right: box.left + r.x + r.w, bottom: box.top + r.y + r.h }));
    for (const r of [...strip, readout]) {
      for (const other of [...(r === readout ? strip : []), ...caption]) if (meets(r, other)) problems.push(`${w}x${h}: ${show(r)} meets ${show(other)}`);
    }
    checked.push(`${w}x${h} playing`);
    await shot(`${w}x${h}-playing`);

    const tab = places.codexButtonRect(aw);
    lens.onPointer('down', tab.x + 10, tab.y + 10, aw, ah);
    const layout = codex.codexLayout(aw, ah);
    for (let n = 1; n <= layout.pages.length; n++) {
      const mark = layout.pages.length > 1 ? `PAGE ${n} / ${layout.pages.length} ` : 'HAND GRAMMAR · CODEX';
      const texts = await textsWhere((t) => t.some((x) => x.text.startsWith(mark)), `codex page ${n}`);
      const plate = texts.slice(texts.findIndex((x) => x.text === 'HAND GRAMMAR · CODEX'), texts.findIndex((x) => x.text === '◈ GHOST'));
      for (const t of plate) {
        if (t.left < box.left || t.right > box.right || t.top < box.top || t.bottom > box.bottom) problems.push(`${w}x${h} codex: ${show(t)} outside the aperture`);
        for (const c of caption) if (meets(t, c)) problems.push(`${w}x${h} codex: ${show(t)} under the caption`);
      }
      checked.push(`${w}x${h} codex page ${n} (${plate.length} texts)`);
      await shot(`${w}x${h}-codex-${n}`);
      if (layout.pages.length > 1) lens.onPointer('down', layout.rect.x + layout.rect.w / 2, layout.rect.y + layout.rect.h / 2, aw, ah);
    }
    lens.onPointer('down', tab.x + 10, tab.y + 10, aw, ah);
    grammar.releaseHome();
  }
  if (problems.length) throw new Error(problems.join(' | '));
  return { checked };
});
