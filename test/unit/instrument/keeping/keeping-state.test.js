// The keeping state driven without a page: what it files, names, refuses and offers, and what
// it tells its view.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createKeepingState, KEEPING_TEXT, LIBRARY_PREFIX } from '../../../../web/src/instrument/keeping/keeping-state.js';
import { normaliseNativeError } from '../../../../web/src/foundation/platform/platform.js';
import { LIB_KEY } from '../../../../web/src/catalogue/library.js';
import { CLEAN_KEY } from '../../../../web/src/documents/recovery.js';
import { fakePlatform, memoryStorage } from '../../../support/fake-platform.js';

const RECIPE = Object.freeze({ v: 2, lens: 3, voices: [{ on: true, freq: 136.1 }] });
const RECOVERY_PATH = '/home/u/Documents/ULMA/Recovery/current.ulma';
const sessionText = (title, state) => JSON.stringify({ format: 'ulma.session', version: 1, title, state });

function harness({ desktop = false, storage = memoryStorage(), answers = {}, files = {}, complete = true, library, pathway = 'create', apply } = {}) {
  const base = fakePlatform({ desktop, answers, files });
  const platform = {
    ...base,
    listenForOpenDocument: () => () => {},
    getLaunchDocument: async () => null,
    revealInFileManager: async () => null,
  };
  const heard = [];
  const status = [];
  const applied = [];
  const steps = [];
  const pending = [];
  let route = pathway;
  const state = createKeepingState({
    captureRecipe: () => JSON.parse(JSON.stringify(RECIPE)),
    applyRecipe: apply ?? (async (recipe) => { applied.push(recipe); }),
    statusLine: {
      show: (message, kind = 'info') => status.push([kind, message]),
      showError: (error, fallback) => status.push(['error', normaliseNativeError(error, fallback).message || fallback]),
    },
    pathway: () => route,
    complete, library, platform, storage, runtime: {},
    lensActions: { stopLineIn: () => steps.push('line-in'), deactivateHandmade: () => { steps.push('handmade'); throw new Error('no camera'); } },
    setTimer: (fn) => { pending.push(fn); return pending.length; }, clearTimer: () => {},
    now: () => 1_700_000_000_000,
    on: {
      status: (text) => heard.push(['status', text]),
      close: () => heard.push(['close']),
      recent: () => heard.push(['recent']),
      offer: () => heard.push(['offer']),
      offerStatus: (text) => heard.push(['offer-status', text]),
    },
  });
  return { state, storage, heard, status, applied, steps, pending, platform, setPathway: (p) => { route = p; } };
}

test('a save files the document and the saved field, names it open, keeps it in the recent list and closes the drawer', async () => {
  const t = harness();
  await t.state.saveSession(() => '   ');
  assert.deepEqual(t.heard, [['status', KEEPING_TEXT.needsName]]);
  assert.equal(t.storage.getItem(LIB_KEY), null, 'a blank name files nothing');

  t.heard.length = 0;
  await t.state.saveSession(() => '  Dusk ');
  assert.deepEqual(t.heard, [['status', KEEPING_TEXT.filing], ['close'], ['status', '']]);
  assert.deepEqual(t.status, [['ok', 'FILED · Dusk.ulma']]);
  const [field] = JSON.parse(t.storage.getItem(LIB_KEY));
  assert.deepEqual([field.id, field.name, field.recipe], ['usr-1700000000000', 'Dusk', RECIPE]);
  assert.equal(t.state.openTitle, 'Dusk');
  const [entry] = t.state.recent.list();
  assert.deepEqual([entry.title, entry.reference], ['Dusk', `${LIBRARY_PREFIX}usr-1700000000000`]);

  // The recent entry reopens the saved field as a copy; once the field is gone it is missing.
  await t.state.openRecent(entry);
  assert.deepEqual(t.applied, [RECIPE]);
  assert.notEqual(t.applied[0], field.recipe);
  t.storage.setItem(LIB_KEY, '[]');
  t.heard.length = 0;
  await t.state.openRecent(entry);
  assert.deepEqual(t.heard, [['recent'], ['status', 'This local session is no longer available.']]);
  assert.equal(t.state.recent.list()[0].missing, true);
  t.state.forgetRecent(t.state.recent.list()[0]);
  assert.deepEqual(t.state.recent.list(), []);
});

test('a filed document whose saved field cannot be written says both, and the drawer stays open', async () => {
  const library = { saveSession() { throw new Error('QuotaExceededError'); }, getSession: () => null };
  const t = harness({ library });
  await t.state.saveSession(() => 'Dusk');
  const line = `FILED · Dusk.ulma${KEEPING_TEXT.notListed}`;
  assert.deepEqual(t.heard, [['status', KEEPING_TEXT.filing], ['status', line]]);
  assert.deepEqual(t.status, [['error', line]]);
  assert.ok(!t.state.recent.list().some((e) => String(e.reference).startsWith(LIBRARY_PREFIX)), 'no saved field that is not there is offered to reopen');
});

test('a second save of the same kind joins the first; one of the other kind waits and reads the name then', async () => {
  const t = harness();
  let name = 'First';
  const one = t.state.saveSession(() => name);
  assert.equal(t.state.saveSession(() => 'ignored'), one);
  const other = t.state.saveSession(() => name, true);
  name = 'Second';
  await Promise.all([one, other]);
  const names = t.platform.calls.filter((c) => c.name === 'saveTextDocument').map((c) => c.args[2].name);
  assert.deepEqual(names, ['First.ulma', 'Second.ulma']);
});

test('failures reach the drawer and the status line in their own words', async () => {
  const t = harness({ answers: { saveTextDocument: new Error('disk full'), openFileDialog: new Error('no dialog') } });
  await t.state.saveSession(() => 'Dusk');
  await t.state.openDialog();
  assert.deepEqual(t.heard, [['status', KEEPING_TEXT.filing], ['status', 'disk full'], ['status', KEEPING_TEXT.opening], ['status', 'no dialog']]);
  assert.deepEqual(t.status, [['error', 'disk full'], ['error', 'no dialog']]);
  t.heard.length = 0;
  await t.state.openRecent({ title: 'Loose', reference: null, name: 'Loose.ulma' });
  assert.deepEqual(t.heard, [['recent'], ['status', 'This browser session has no reusable file reference.']]);
});

test('the recovery offer of an unclean run: shown on create only, resumed or let go', async () => {
  const shelf = {
    answers: { listRecentDocuments: [{ path: RECOVERY_PATH, name: 'current.ulma', modified: 3000 }] },
    files: { [RECOVERY_PATH]: sessionText('Recovery', { v: 2, voices: [{ freq: 99 }] }) },
  };
  const storage = memoryStorage();
  storage.setItem(CLEAN_KEY, '0');
  const t = harness({ desktop: true, storage, pathway: 'play', ...shelf });
  await t.state.startLifecycle();
  assert.deepEqual(t.heard, [['offer']]);
  assert.equal(t.state.offerAvailable, true);
  assert.equal(t.state.offerShown(), false, 'the play pathway keeps it waiting');
  t.setPathway('create');
  assert.equal(t.state.offerShown(), true);
  await t.state.resumeWorkspace();
  assert.deepEqual(t.applied, [{ v: 2, voices: [{ freq: 99 }] }]);
  assert.equal(t.state.documents.dirty, true);
  assert.equal(t.state.offerShown(), false);
  assert.deepEqual(t.status, [['ok', KEEPING_TEXT.resumed]]);

  // The first run is still under way in this storage, so the next one finds it unclean too.
  const again = harness({ desktop: true, storage, ...shelf, apply: async () => { throw new Error('the recipe has no voices'); } });
  await again.state.startLifecycle();
  await again.state.resumeWorkspace();
  assert.deepEqual(again.heard.at(-1), ['offer-status', 'the recipe has no voices']);
  assert.equal(again.state.offerShown(), true, 'a failed resume leaves the offer');
  again.state.startFresh();
  assert.equal(again.state.offerAvailable, false);
  assert.deepEqual(again.status.at(-1), ['info', KEEPING_TEXT.fresh]);
});

test('changes schedule the autosave; the Player flavour keeps nothing and runs no lifecycle; unload runs every step', async () => {
  const t = harness();
  t.state.markMeaningfulChange();
  assert.equal(t.state.documents.dirty, true);
  assert.ok(t.pending.length > 0, 'the autosave and the recovery copy wait on the timer');
  t.state.unload();
  assert.deepEqual(t.steps, ['line-in', 'handmade']);
  assert.equal(t.storage.getItem(CLEAN_KEY), '1', 'the run ends clean even after a failing step');

  const player = harness({ complete: false });
  assert.equal(player.state.recovery, null);
  player.state.markMeaningfulChange();
  player.state.pageHidden();
  await player.state.startLifecycle();
  assert.deepEqual(player.pending, []);
  assert.deepEqual(player.heard, []);
});
