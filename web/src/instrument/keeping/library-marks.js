// Marks and My Library on the instrument page: ◆ MARK in the CAPTURE drawer, the OBSERVE bar's
// mark and open link, the library drawer (recall, export, delete, import, paste) and the guided
// session's mark count.
import { sealMoment, openMoment, momentLink, EngineMismatch } from '../../seal/moment.js';
import { MomentBank, BANK_TEXT, ulmaWrapper, entryName, momentRefusal } from './library-moments.js';
import { ulmaName, receipt } from './capture-files.js';
import { buildBankDrawer } from '../../controls/library-drawer.js';
import { LIBRARY_LOCATION, SAVE_FAILURE_LINE } from '../../controls/feedback-states.js';

const MARK_TEXT = Object.freeze({
  mark: '◆ MARK',
  notSaved: '◆ NOT SAVED',
  saveToLibrary: 'SAVE TO MY LIBRARY',
  saved: 'SAVED',
  barNotSaved: 'NOT SAVED',
  savedLine: 'SAVED TO MY LIBRARY · ',
  detail: LIBRARY_LOCATION,
  view: 'VIEW MY LIBRARY',
  continue: 'CONTINUE',
  storage: SAVE_FAILURE_LINE,
  noMarks: 'NO MARKS YET',
  link: 'COPY OPEN LINK',
  copied: 'LINK COPIED',
  ready: 'LINK READY',
  linkPrompt: 'Copy this moment link',
  sealedName: 'SEALED MOMENT',
  exportFailed: 'The moment could not be filed.',
});

const two = (n) => String(n).padStart(2, '0');
const clockText = (ms) => {
  const s = Math.max(0, Math.floor((Number.isFinite(ms) ? ms : 0) / 1000));
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
};

/** The guided session's summary at STANDBY, or null when nothing was marked. */
function sessionSummary(count) {
  if (!(count >= 1)) return null;
  return `SESSION ENDED · ${count} MARK${count === 1 ? '' : 'S'} — each sealed as a Moment in My Library`;
}

/**
 * deps: {doc, win, storage, captureRecipe, applyRecipe, audio, fieldName(), status {show, showError},
 * platform {deliver}, engine, canFile(), pathway(), sessionElapsed() → ms, now, setTimer,
 * fieldReplaced(name) (a recalled moment is now the field, as an opened document is)}.
 */
export function mountBank(deps) {
  const { doc, win, audio, status, platform } = deps;
  const now = deps.now || (() => Date.now());
  const setTimer = deps.setTimer || ((fn, ms) => win.setTimeout(fn, ms));
  const bank = new MomentBank({ storage: deps.storage, now });
  const ui = buildBankDrawer(doc, doc.body);
  let sessionMarkCount = 0;

  const setStatus = (text) => { ui.status.textContent = text; };
  const spread = () => (Number.isFinite(audio.suiteSpread) ? audio.suiteSpread : 0.5);
  const seal = (name) => {
    const sealed = now();
    const recipe = { ...deps.captureRecipe(), name };
    return { sealed, token: sealMoment(recipe, { sealed, space: { width: spread() } }) };
  };

  /** Seals the current recipe into the bank; saved only once it reads back. */
  function markMoment(name) {
    const named = entryName(name) || entryName(deps.fieldName()) || 'FIELD';
    const { sealed, token } = seal(named);
    const { entry, saved } = bank.put({ name: named, at: sealed, token });
    if (isOpen()) render();
    return { name: entry.name, saved };
  }

  function isOpen() { return !ui.drawer.hidden; }

  function render() {
    ui.render(bank.list(), {
      files: deps.canFile(),
      onRecall: (entry) => recallMoment(entry.token),
      onExport: (entry) => exportUlma(entry),
      onRemove: (entry) => {
        bank.remove(entry.id);
        render();
      },
    });
  }

  function openBank() {
    setStatus('');
    render();
    ui.drawer.hidden = false;
  }

  function closeBank() {
    const was = isOpen();
    ui.drawer.hidden = true;
    ui.pasteRow.hidden = true;
    return was;
  }

  // An entry kept from before the bank's door checked it gets its true reason here too.
  function recallMoment(token) {
    let recipe = null;
    try {
      recipe = openMoment(token);
      deps.applyRecipe(recipe);
    } catch (error) {
      let reason = null;
      try { reason = momentRefusal(openMoment(token, { strict: false }), { door: false }); } catch { /* unreadable */ }
      setStatus(reason || (error instanceof EngineMismatch ? BANK_TEXT.mismatch : BANK_TEXT.unreadableTrack));
      return false;
    }
    // What was recalled is what sounds: a running séance or a named field no longer holds it.
    if (deps.fieldReplaced) deps.fieldReplaced(typeof recipe.name === 'string' ? recipe.name : null);
    closeBank();
    return true;
  }

  async function exportUlma(entry) {
    const name = ulmaName(entry);
    try {
      const text = JSON.stringify(ulmaWrapper(entry, deps.engine), null, 2);
      const saved = await platform.deliver(text, name, 'application/x-ulma', 'banks');
      setStatus(receipt(saved, name));
      return saved;
    } catch (error) {
      setStatus(error && typeof error.message === 'string' && error.message ? error.message : MARK_TEXT.exportFailed);
      return null;
    }
  }

  function after(result) {
    setStatus(result.message);
    render();
    return result;
  }

  async function importFile(file) {
    let text;
    try {
      text = await file.text();
    } catch {
      setStatus(BANK_TEXT.unreadable);
      return { ok: false, message: BANK_TEXT.unreadable };
    }
    return after(bank.addFileText(text, String(file.name || '')));
  }

  // Pasted text: nothing entered does nothing.
  function paste(text) {
    if (text === null || text === undefined || String(text).trim() === '') return null;
    return after(bank.addPasted(text));
  }

  ui.importBtn.addEventListener('click', () => ui.file.click());
  ui.file.addEventListener('change', async () => {
    const file = ui.file.files && ui.file.files[0];
    if (file) await importFile(file);
    ui.file.value = ''; // the same file may be chosen again
  });
  // The field closes once its text was added; a refusal leaves it open to mend.
  ui.paste.addEventListener('click', () => ui.askPaste((text) => {
    const result = paste(text);
    return result === null || result.ok;
  }));
  ui.close.addEventListener('click', () => closeBank());

  /** ◆ MARK in the CAPTURE drawer. */
  function markButton(btn) {
    const { name, saved } = markMoment();
    btn.textContent = saved ? `◆ ${name.slice(0, 10)}` : MARK_TEXT.notSaved;
    btn.classList.toggle('confirm', saved);
    setTimer(() => {
      btn.textContent = MARK_TEXT.mark;
      btn.classList.remove('confirm');
    }, 1500);
  }

  const savedActions = () => ({
    detail: MARK_TEXT.detail,
    actions: [{ label: MARK_TEXT.view, onClick: () => openBank() }, { label: MARK_TEXT.continue }],
  });

  function showCount() {
    const label = doc.getElementById('chamber-mark-count');
    if (label) label.textContent = sessionMarkCount === 0 ? MARK_TEXT.noMarks : `MARKS THIS SESSION · ${two(sessionMarkCount)}`;
  }

  /** The OBSERVE bar's mark: SAVE TO MY LIBRARY on the play pathway, ◆ MARK elsewhere. */
  function observeMark(btn) {
    const barName = (doc.getElementById('chamber-name')?.textContent ?? '').trim();
    const { name, saved } = markMoment(barName);
    const play = deps.pathway() === 'play';
    if (!saved) {
      btn.textContent = MARK_TEXT.barNotSaved;
      status.show(MARK_TEXT.storage, 'error', 7000);
    } else if (play) {
      btn.textContent = MARK_TEXT.saved;
      status.show(`${MARK_TEXT.savedLine}${name || 'FIELD'}`, 'ok', 6000, savedActions());
    } else {
      sessionMarkCount += 1;
      btn.textContent = `◆ MARK ${two(sessionMarkCount)}`;
      showCount();
      status.show(`MARK ${two(sessionMarkCount)} ADDED · ${clockText(deps.sessionElapsed())}`, 'ok', 3200);
    }
    setTimer(() => { btn.textContent = play ? MARK_TEXT.saveToLibrary : MARK_TEXT.mark; }, play ? 1600 : 1400);
  }

  /** COPY OPEN LINK: a freshly sealed moment's link to the clipboard, or shown to copy. */
  async function copyOpenLink(btn) {
    const barName = (doc.getElementById('chamber-name')?.textContent ?? '').trim();
    const { token } = seal(entryName(barName) || MARK_TEXT.sealedName);
    const link = momentLink(token, win.location);
    let copied = false;
    try {
      await win.navigator.clipboard.writeText(link);
      copied = true;
    } catch { /* refused: offered below */ }
    btn.textContent = copied ? MARK_TEXT.copied : MARK_TEXT.ready;
    if (!copied) {
      try { win.prompt(MARK_TEXT.linkPrompt, link); } catch { /* no prompt in this view */ }
    }
    setTimer(() => { btn.textContent = MARK_TEXT.link; }, 1800);
    return link;
  }

  function wireObserveBar() {
    const mark = doc.getElementById('chamber-mark');
    const link = doc.getElementById('chamber-seal');
    if (mark && mark.dataset.bank !== 'wired') {
      mark.dataset.bank = 'wired';
      mark.addEventListener('click', () => observeMark(mark));
    }
    if (link && link.dataset.bank !== 'wired') {
      link.dataset.bank = 'wired';
      link.addEventListener('click', () => { copyOpenLink(link); });
    }
    showCount();
  }

  return {
    bank, markMoment, markButton, openBank, closeBank, recallMoment, exportUlma, importFile, paste, render,
    observeMark, copyOpenLink, wireObserveBar,
    elements: ui,
    get sessionMarkCount() { return sessionMarkCount; },
    resetSessionMarks() {
      sessionMarkCount = 0;
      showCount();
    },
    /** At STANDBY on the guide pathway: the session's marks, once. */
    standbySummary() {
      const text = deps.pathway() === 'guide' ? sessionSummary(sessionMarkCount) : null;
      if (text) status.show(text, 'ok', 6000, savedActions());
      return text;
    },
  };
}
