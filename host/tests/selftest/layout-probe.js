// Probe: the instrument page's layout walk inside the desktop window, at each size the driver
// gives the window. Per size it reports "layout: size WxH" and waits for the window to take it;
// at the first state with problems it reports "layout: hold <state>" and changes nothing more, so
// the driver's screenshot shows that state; then the run ends with its problems.
import { finish, report, query } from './bench-report.js';
import { walkInstrument, walkObserve, layoutProblems, until } from './layout-walk.js';

const SIZES = (query.get('sizes') || '1100x660,1440x900,1920x1080').split(',').map((s) => s.split('x').map(Number));

class Held extends Error {}

finish(async () => {
  await until(window, () => window.__rarareviBooted === true, 'the instrument booting', 100000);
  const visited = [];
  for (const [w, h] of SIZES) {
    await report(`layout: size ${w}x${h}`);
    await until(window, () => innerWidth === w && innerHeight === h, `the window at ${w}x${h}`, 100000);
    const check = async (name, walked = []) => {
      const found = [...walked, ...layoutProblems(document, { canvasTexts: window.ULMA.lensTextBoxes() })];
      visited.push(`${w}x${h} ${name}`);
      if (!found.length) return;
      await report(`layout: hold ${w}x${h} ${name}`);
      throw new Held(`${w}x${h} ${name}: ${found.join(' | ')}`);
    };
    await walkInstrument(document, check);
    await walkObserve(document, check);
  }
  return { visited, dpr: window.devicePixelRatio };
}, { keepOnFailure: (e) => e instanceof Held });
