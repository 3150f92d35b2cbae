// The page's keys: the back step (lens, open panels, then the catalogue's own steps), lens
// numbers, Space, the carrier arrows and the played octave.
import { isTextTarget, hasModifier, isBackChord, navigationAction } from './keys.js';

export function createNavigation({ doc, lensView, parts, guard, transport, carrier, audio }) {
  function safeBack() {
    const lens = lensView.lens;
    if (lens && typeof lens.onKey === 'function') {
      const bare = { code: 'Escape', key: 'Escape', preventDefault() {} };
      if (guard('lens key', () => lens.onKey(bare))) return true;
    }
    // Every open panel closes in the same step.
    const { keeping, moments, plates, spine, catalogue } = parts;
    const saveDrawer = [keeping && keeping.closeDrawer(), moments && moments.closeBank(), plates && plates.close()].some(Boolean);
    const consoleDrawers = Boolean(spine && typeof spine.closeDrawers === 'function' && guard('console drawers', () => spine.closeDrawers()));
    if (saveDrawer || consoleDrawers) return true;
    return Boolean(catalogue && guard('safe back', () => catalogue.backStep()));
  }

  function onKeyDown(e) {
    // A key a control has taken (a depth row's arrows, a section head's Space) is its alone.
    if (e.defaultPrevented || isTextTarget(e.target)) return;
    if (isBackChord(e)) {
      if (safeBack()) e.preventDefault();
      return;
    }
    if (hasModifier(e)) return;
    const lens = lensView.lens;
    if (lens && typeof lens.onKey === 'function' && guard('lens key', () => lens.onKey(e))) {
      e.preventDefault();
      return;
    }
    const action = navigationAction(e, { observe: doc.body.classList.contains('chamber') });
    if (!action) return;
    switch (action.kind) {
      case 'back':
        if (safeBack()) e.preventDefault();
        break;
      case 'engage':
        // Held Space repeats: one press is one toggle, and a focused button must not click too.
        e.preventDefault();
        if (!e.repeat) transport.toggleEngage();
        break;
      case 'lens':
        lensView.setLens(action.index);
        break;
      case 'carrier':
        e.preventDefault();
        carrier.publish(audio.voices[0].freq + action.delta, 'keyboard');
        break;
      case 'octave':
        if (parts.performanceInputs) {
          e.preventDefault();
          guard('play octave', () => parts.performanceInputs.shiftOctave(action.delta));
        }
        break;
      default:
    }
  }

  function onKeyUp(e) {
    if ((e.key === ' ' || e.code === 'Space') && !isTextTarget(e.target) && !hasModifier(e)) e.preventDefault();
  }

  return { safeBack, onKeyDown, onKeyUp };
}
