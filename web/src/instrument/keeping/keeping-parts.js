// The complete instrument's keeping parts: the marks and moment bank, the plates, and the
// CAPTURE drawer (SAVE and STEMS, the freeze, TAPE, SAVE FIELD's row). Each mounts under the
// page's guard, so one that fails leaves the others.
import { ENGINE } from '../../seal/engine-contract.js';
import { renderMix } from '../../render/renderer.js';
import { stemsArchive } from '../../render/stems-archive.js';
import { filePlate } from '../../seal/plate.js';
import { encodeWav } from '../../util/wav.js';
import { applyProfileCapabilities, PROFILE_IDS } from '../../foundation/profile.js';
import { mountFeatureLinks } from '../../foundation/features.js';
import { mountCapture, captureDrawerRoot, linkCaptureSheet } from './capture.js';
import { mountBank } from './library-marks.js';
import { mountPlates } from './plates.js';

// parts: the page's parts (catalogue, spine), read when needed; returns {moments, plates, capturing}.
export function mountKeepingParts({
  doc, win, storage, audio, suite, profile, platform, statusLine, parts, guard, captureRecipe, applyRecipe, ensureEngaged,
  pathway, sessionElapsed, changed,
}) {
  const currentFieldName = () => {
    const named = parts.catalogue && parts.catalogue.modes.activeCatalogueSession;
    if (named) return typeof named.name === 'string' && named.name ? named.name : 'FIELD';
    return (suite.suite && suite.suite.name) || 'FIELD';
  };
  // A recalled moment or a reproduced plate replaces the field as an opened document does.
  const fieldReplaced = (title) => { if (parts.catalogue) parts.catalogue.documentOpened(title); };
  const moments = guard('moment bank', () => mountBank({
    doc, win, storage, captureRecipe, applyRecipe, audio, fieldName: currentFieldName, status: statusLine, platform, engine: ENGINE,
    canFile: () => profile.id !== PROFILE_IDS.WEB_DEMO,
    pathway: pathway.current,
    sessionElapsed,
    fieldReplaced,
  })) || null;
  if (moments) guard('observe marks', () => moments.wireObserveBar());
  const plates = guard('plates', () => mountPlates({ doc, win, captureRecipe, applyRecipe, filePlate, status: statusLine, platform, fieldReplaced })) || null;
  const capturing = guard('capture', () => {
    linkCaptureSheet(doc);
    const root = captureDrawerRoot(doc);
    const ctl = mountCapture({
      doc, win, root, audio, suite, captureRecipe, ensureEngaged, status: statusLine, platform,
      render: { renderMix, stemsArchive }, encodeWav,
      changed,
      mark: (b) => moments && moments.markButton(b),
      openBank: () => moments && moments.openBank(),
      filePlate: (b) => plates && plates.filePlateButton(b),
      loadPlate: () => plates && plates.load(),
      catalogueHref: pathway.catalogueHref,
      closeDrawer: () => (parts.spine && parts.spine.closeDrawers ? parts.spine.closeDrawers() : (root.hidden = true)),
    });
    // Without the console's drawer mechanics the CAPTURE block still opens its drawer.
    if (!parts.spine) doc.getElementById('spine-capture')?.addEventListener('click', () => { root.hidden = !root.hidden; });
    applyProfileCapabilities(root, { profile });
    mountFeatureLinks(root);
    return ctl;
  }) || null;
  return { moments, plates, capturing };
}
