// Mounts the catalogue side of the instrument page: the ribbon, OBSERVE, the modes and the
// stance switch, and answers the page's hooks (ENGAGE, the safe back, the entrances).
import { mountRibbon } from './ribbon.js';
import { mountObserve } from './observe.js';
import { createModes } from './modes.js';
import { mountReleaseAsk } from './release-ask.js';
import { runEntrances } from './entrances.js';
import { getSession, onSavedListReset, LIBRARY_RESET_NOTICE } from '../../catalogue/library.js';
import { experienceById } from '../../catalogue/experiences.js';
import { openMoment } from '../../seal/moment.js';
import { ENGINE } from '../../seal/engine-contract.js';
import { pathwayLink } from '../../foundation/pathway.js';
import { linkStyleSheet } from '../../util/style-sheet.js';

/**
 * deps: the page's engine objects and callbacks (see `createModes`), plus {storage, resize,
 * canMark(), clickEngage(), lensName(), now() (the page's wall clock)}.
 */
export function mountCatalogueModes(deps) {
  const { doc, win, bus } = deps;
  linkStyleSheet(doc, 'catalogue-style', new URL('./catalogue.css', import.meta.url));
  const frame = doc.getElementById('aperture-frame') || doc.body;
  let modes = null;
  let releaseAsk = null;
  let entered = null;
  const ribbon = mountRibbon(frame, {
    storage: deps.storage,
    onRelease: () => {
      if (releaseAsk) releaseAsk.close();
      modes.exitSession();
    },
  });
  const observe = mountObserve({
    doc, win, bus, audio: deps.audio, now: deps.now,
    pathway: deps.pathway,
    canMark: deps.canMark,
    clickEngage: deps.clickEngage,
    resize: deps.resize,
    engineVersion: ENGINE.version,
    openOnBench(token) {
      deps.applyRecipe(openMoment(token, { strict: false }));
    },
    onChange: () => modes && modes.refresh(),
  });
  modes = createModes({ ...deps, ribbon, observe, getSession: (id) => getSession(id), experienceById });
  releaseAsk = mountReleaseAsk(frame, { onRelease: () => { if (modes.mode === 'session') modes.exitSession(); } });

  const stanceInstrument = doc.getElementById('stance-instrument');
  const stanceObserve = doc.getElementById('enter-chamber');
  stanceObserve?.addEventListener('click', () => {
    if (observe.inChamber) {
      observe.exitChamber();
      return;
    }
    const named = modes.activeCatalogueSession;
    observe.enterChamber(named ? named.name || 'UNTITLED FIELD' : deps.lensName());
  });
  stanceInstrument?.addEventListener('click', () => { if (observe.inChamber) observe.exitChamber(); });
  bus.subscribe('field/updated', () => modes.fieldChanged());
  onSavedListReset(() => deps.status.show(LIBRARY_RESET_NOTICE, 'error', 10000));

  return {
    modes, observe, ribbon,
    /** ENGAGE's first refusal: a staged field launches instead. */
    takeEngage: () => modes.takeEngage(),
    /**
     * The safe back's last two steps: leave OBSERVE, then release the field. A field the
     * operator shaped is not released by the key: it is asked about, and the next step keeps it.
     */
    backStep() {
      if (releaseAsk.close()) return true;
      if (observe.inChamber) {
        observe.exitChamber();
        return true;
      }
      if (modes.mode !== 'session') return false;
      if (modes.catalogueAdapted && !modes.pendingSession) {
        const named = modes.activeCatalogueSession;
        releaseAsk.ask(named && typeof named.name === 'string' ? named.name : '');
        return true;
      }
      modes.exitSession();
      return true;
    },
    /** `ro-session` while no clock runs: the staged or named field, else the open document. */
    sessionLabel: () => {
      if (modes.activeCatalogueSession) return String(modes.activeCatalogueSession.name ?? '');
      const title = deps.documentTitle ? deps.documentTitle() : null;
      return typeof title === 'string' && title ? title : null;
    },
    /** A document opened: it alone is named. */
    documentOpened: (title) => modes.documentOpened(title),
    /** Whether the address brought a field or a moment that a move to the catalogue would lose. */
    holdsEntrance: () => Boolean(entered && entered.holds),
    runEntrances(search, pathway) {
      entered = runEntrances({
        search, pathway, modes, observe,
        openMoment: (token) => openMoment(token),
        applyRecipe: deps.applyRecipe,
        getSession: (id) => getSession(id),
        redirect: () => win.location.replace(pathwayLink('library.html', pathway)),
        warn: (what, error) => console.error(`ULMA: ${what} failed:`, error),
        unreadable: (notice) => deps.status.show(notice.message, 'error', 10000, { detail: notice.detail }),
      });
      return entered;
    },
  };
}
