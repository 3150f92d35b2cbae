import test from 'node:test';
import assert from 'node:assert/strict';
import { mount, settle, sessionText, RECIPE } from './keeping-support.js';
import { memoryStorage } from '../../../support/fake-platform.js';
import { CLEAN_KEY, LAST_SAVE_KEY } from '../../../../web/src/documents/recovery.js';
import { AUTOSAVE_KEY } from '../../../../web/src/instrument/keeping/autosave.js';

const RECOVERY_PATH = '/home/u/Documents/ULMA/Recovery/current.ulma';
const recoveryShelf = (modified) => ({
  answers: { listRecentDocuments: [{ path: RECOVERY_PATH, name: 'current.ulma', modified }] },
  files: { [RECOVERY_PATH]: sessionText('Recovery', { v: 2, voices: [{ freq: 99 }] }) },
});
const recoveryWrites = (t) => t.saves().filter((target) => target.dir === 'recovery');

test('a launch document opens once: the same path again through the open-document event is ignored, and no offer is made', async () => {
  const shelf = recoveryShelf(5e12);
  const t = mount({ launch: '/docs/Song.ulma', answers: shelf.answers, files: { ...shelf.files, '/docs/Song.ulma': sessionText('Song'), '/docs/song.ulma': sessionText('song') } });
  await t.keeping.startLifecycle();
  assert.deepEqual(t.status, [['ok', 'OPENED · Song']]);
  assert.equal(t.calls('listRecentDocuments').length, 0, 'no recovery candidate is looked at');
  assert.equal(t.$('recovery-offer').hidden, true);
  t.emitOpen('/docs/Song.ulma');
  await settle();
  assert.equal(t.applied.length, 1);
  // Paths compare exactly: another letter case is another document.
  t.emitOpen('/docs/song.ulma');
  await settle();
  assert.equal(t.applied.length, 2);
  assert.deepEqual(t.status.at(-1), ['ok', 'OPENED · song']);
  // Opening a path from outside granted it: the next plain save writes that file back.
  assert.deepEqual(t.keeping.documents.current.target, { path: '/docs/song.ulma', overwrite: true });
});

test('a document the host opened (a drop, a second launch) is saved back to itself; dropped again after another one, it opens again', async () => {
  const files = { '/docs/A.ulma': sessionText('A'), '/docs/B.ulma': sessionText('B') };
  const t = mount({ files });
  await t.keeping.startLifecycle();
  t.emitOpen('/docs/A.ulma');
  await settle();
  t.keeping.openDrawer();
  await t.keeping.doSaveSession(false);
  assert.deepEqual(t.saves(), [{ path: '/docs/A.ulma', overwrite: true }]);
  assert.deepEqual(t.status.at(-1), ['ok', 'FILED · A.ulma']);
  t.emitOpen('/docs/A.ulma');
  await settle();
  assert.equal(t.applied.length, 2, 'the saved state is open now, so the same file opens again');
  t.emitOpen('/docs/A.ulma');
  await settle();
  assert.equal(t.applied.length, 2, 'a repeat of the open document is its echo');
  for (const path of ['/docs/B.ulma', '/docs/A.ulma']) {
    t.emitOpen(path);
    await settle();
  }
  assert.equal(t.applied.length, 4);
  assert.deepEqual(t.status.at(-1), ['ok', 'OPENED · A']);
  // Another document opened through the dialog counts as another one too.
  t.platform.files['/docs/C.ulma'] = sessionText('C');
  t.keeping.documents.platform.openFileDialog = async () => ['/docs/C.ulma'];
  await t.keeping.openDialog();
  t.emitOpen('/docs/A.ulma');
  await settle();
  assert.equal(t.applied.length, 6);
  assert.deepEqual(t.status.at(-1), ['ok', 'OPENED · A']);
});

test('a launch document that fails to open leaves the offer to be decided as if none was launched', async () => {
  const t = mount({ launch: '/docs/Gone.ulma', ...recoveryShelf(5e12) });
  await t.keeping.startLifecycle();
  assert.deepEqual(t.status, [['error', 'No such file or directory (os error 2)']]);
  assert.equal(t.$('recovery-offer').hidden, false);
});

test('the offer: the decision table, and never a copy of the field showing or of the document saved', async () => {
  const SAVED = '/home/u/Documents/ULMA/Sessions/first evening.ulma';
  const copy = (title, state) => ({
    answers: { listRecentDocuments: [{ path: RECOVERY_PATH, name: 'current.ulma', modified: 3000 }] },
    files: { [RECOVERY_PATH]: sessionText(title, state), [SAVED]: sessionText('first evening', { v: 2, voices: [{ freq: 138.1 }] }) },
  });
  const recents = JSON.stringify([{ title: 'first evening', reference: SAVED, name: 'first evening.ulma', lastOpened: 1 }]);
  const cases = [
    { name: 'no copy', shelf: { answers: { listRecentDocuments: [] } }, clean: '1', lastSave: null, offered: false },
    { name: 'older than the last save', shelf: recoveryShelf(1000), clean: '0', lastSave: '2000', offered: false },
    { name: 'newer, unclean', shelf: recoveryShelf(3000), clean: '0', lastSave: '2000', offered: true },
    { name: 'newer, clean, another field than the one restored', shelf: recoveryShelf(3000), clean: '1', lastSave: '2000', autosave: RECIPE, offered: true },
    { name: 'newer, clean, the field the autosave restored', shelf: recoveryShelf(3000), clean: '1', lastSave: '2000', autosave: { v: 2, voices: [{ freq: 99 }] }, offered: false },
    { name: 'newer, unclean, the field showing (keys in another order)', shelf: copy('Recovery', { voices: [{ freq: 136.1, on: true }], lens: 3, v: 2 }), clean: '0', offered: false },
    { name: 'newer, unclean, the document saved under its title', shelf: copy('first evening', { v: 2, voices: [{ freq: 138.1 }] }), clean: '0', recents, offered: false },
    { name: 'newer, unclean, its title saved with another field', shelf: copy('first evening', { v: 2, voices: [{ freq: 140 }] }), clean: '0', recents, offered: true },
  ];
  for (const c of cases) {
    const storage = memoryStorage();
    storage.setItem(CLEAN_KEY, c.clean);
    if (c.lastSave) storage.setItem(LAST_SAVE_KEY, c.lastSave);
    if (c.autosave) storage.setItem(AUTOSAVE_KEY, JSON.stringify(c.autosave));
    if (c.recents) storage.setItem('rararevi.desktop.recents.v1', c.recents);
    const t = mount({ storage, ...c.shelf });
    assert.equal(storage.getItem(CLEAN_KEY), '0', 'the run is under way');
    await t.keeping.startLifecycle();
    assert.equal(t.$('recovery-offer').hidden, !c.offered, c.name);
    assert.deepEqual(t.status, [], c.name);
  }
  // On the play pathway the offer waits; switching to create shows it.
  const t = mount({ pathway: 'play', ...recoveryShelf(3000) });
  await t.keeping.startLifecycle();
  assert.equal(t.$('recovery-offer').hidden, true);
  t.setPathway('create');
  assert.equal(t.$('recovery-offer').hidden, false);
  assert.equal(t.doc.querySelector('#recovery-offer .recovery-offer-title').textContent, 'RECOVERABLE WORKSPACE');
  assert.equal(t.doc.querySelector('#recovery-offer .recovery-offer-note').textContent,
    'A newer local workspace is available. Nothing opens unless you choose it.');
  assert.equal(t.$('recovery-restore').textContent, 'RESUME WORKSPACE');
  assert.equal(t.$('recovery-dismiss').textContent, 'START FRESH');
});

test('RESUME WORKSPACE applies the copy and withdraws the offer; START FRESH returns the field to the instrument as built', async () => {
  const resume = mount(recoveryShelf(3000));
  await resume.keeping.startLifecycle();
  resume.$('recovery-restore').click();
  await settle();
  assert.deepEqual(resume.applied, [{ v: 2, voices: [{ freq: 99 }] }]);
  assert.deepEqual(resume.status, [['ok', 'FIELD RESUMED']]);
  assert.equal(resume.$('recovery-offer').hidden, true);
  assert.equal(resume.keeping.documents.dirty, true);
  assert.equal(resume.keeping.documents.current, null, 'the open document record is untouched');
  resume.setPathway('create');
  assert.equal(resume.$('recovery-offer').hidden, true, 'a withdrawn offer never returns');

  const fresh = mount(recoveryShelf(3000));
  await fresh.keeping.startLifecycle();
  fresh.$('recovery-dismiss').click();
  await settle();
  assert.deepEqual(fresh.status, [['info', 'STARTING FRESH']]);
  assert.deepEqual(fresh.applied, [RECIPE], 'the field captured before anything was restored');
  assert.equal(fresh.$('recovery-offer').hidden, true);
  assert.ok(fresh.platform.files[RECOVERY_PATH], 'the stored copy is left in place');

  const failing = mount({ ...recoveryShelf(3000), apply: async () => { throw new Error('the recipe has no voices'); } });
  await failing.keeping.startLifecycle();
  failing.$('recovery-restore').click();
  await settle();
  assert.equal(failing.$('recovery-status').textContent, 'the recipe has no voices');
  assert.equal(failing.$('recovery-offer').hidden, false);
});

test('an unreadable recovery copy: the lifecycle says it could not start and offers nothing', async () => {
  const t = mount({ answers: { listRecentDocuments: [{ path: RECOVERY_PATH, modified: 3000 }] }, files: { [RECOVERY_PATH]: 'garbage' } });
  await t.keeping.startLifecycle();
  assert.deepEqual(t.status, [['error', 'The ULMA document is not valid JSON.']]);
  assert.equal(t.$('recovery-offer').hidden, true);
});

test('meaningful changes write the autosave and the recovery copy 1800 ms after the last one; the drawers\' controls do not count', async () => {
  const t = mount();
  t.keeping.installWatchers();
  t.keeping.openDrawer();
  t.$('session-name').value = 'x';
  t.$('session-name').dispatchEvent(new t.win.Event('input', { bubbles: true }));
  t.$('session-save-cancel').click();
  await t.timers.advance(5000);
  assert.equal(t.storage.getItem(AUTOSAVE_KEY), null, 'typing a name and closing the drawer change nothing');
  assert.deepEqual(recoveryWrites(t), []);
  assert.equal(t.keeping.documents.dirty, false);

  const edits = [
    () => t.$('bench-btn').click(),
    () => t.$('bench-range').dispatchEvent(new t.win.Event('input', { bubbles: true })),
    () => t.$('aperture').dispatchEvent(new t.win.Event('pointerup', { bubbles: true })),
  ];
  for (const edit of edits) {
    edit();
    await t.timers.advance(1000);
  }
  assert.deepEqual(recoveryWrites(t), []);
  await t.timers.advance(799);
  assert.deepEqual(recoveryWrites(t), []);
  await t.timers.advance(1);
  assert.deepEqual(recoveryWrites(t), [{ dir: 'recovery', name: 'current.ulma', overwrite: true }]);
  assert.deepEqual(JSON.parse(t.storage.getItem(AUTOSAVE_KEY)), RECIPE);
  assert.equal(t.keeping.documents.dirty, true);
  const copy = JSON.parse(t.calls('saveTextDocument').find((c) => c.args[0].dir === 'recovery').args[1]);
  assert.deepEqual(copy.metadata, { recovery: true });
  assert.equal(copy.title, 'FIELD');
});

test('a save with no change since its capture leaves no newer recovery copy behind', async () => {
  const t = mount();
  t.keeping.installWatchers();
  t.$('bench-btn').click();
  t.keeping.openDrawer();
  t.$('session-name').value = 'Kept';
  await t.keeping.doSaveSession(false);
  await t.timers.advance(5000);
  assert.deepEqual(recoveryWrites(t), []);
  // A change after the save is kept as usual.
  t.$('bench-btn').click();
  await t.timers.advance(1800);
  assert.equal(recoveryWrites(t).length, 1);
});

test('a hidden page writes the autosave at once and flushes the recovery copy', async () => {
  const t = mount();
  t.keeping.installWatchers();
  t.$('bench-btn').click();
  Object.defineProperty(t.doc, 'visibilityState', { configurable: true, get: () => 'hidden' });
  t.doc.dispatchEvent(new t.win.Event('visibilitychange'));
  await settle();
  assert.deepEqual(JSON.parse(t.storage.getItem(AUTOSAVE_KEY)), RECIPE);
  assert.equal(recoveryWrites(t).length, 1);
});

test('unload: stops listening, runs every step despite a failing one, flushes and marks the run clean', async () => {
  const t = mount();
  await t.keeping.startLifecycle();
  t.keeping.installWatchers();
  t.$('bench-btn').click();
  assert.equal(t.listeners.length, 1);
  t.win.dispatchEvent(new t.win.Event('beforeunload'));
  assert.equal(t.listeners.length, 0);
  assert.deepEqual(t.unloadSteps, ['line-in', 'handmade', 'sensing']);
  assert.equal(t.storage.getItem(CLEAN_KEY), '1');
  await settle();
  assert.equal(recoveryWrites(t).length, 1);
  t.win.dispatchEvent(new t.win.Event('pagehide'));
  assert.deepEqual(JSON.parse(t.storage.getItem(AUTOSAVE_KEY)), RECIPE);
});

test('the Player: the run is started, then nothing is kept on disk and no lifecycle runs', async () => {
  const storage = memoryStorage();
  storage.setItem(CLEAN_KEY, '1');
  const t = mount({ storage, complete: false, launch: '/docs/Song.ulma', ...recoveryShelf(3000) });
  assert.equal(storage.getItem(CLEAN_KEY), '0');
  await t.keeping.startLifecycle();
  assert.equal(t.calls('getLaunchDocument').length, 0);
  assert.equal(t.listeners.length, 0);
  t.keeping.installWatchers();
  t.$('bench-btn').click();
  await t.timers.advance(2000);
  t.win.dispatchEvent(new t.win.Event('pagehide'));
  t.keeping.unload();
  await settle();
  assert.deepEqual(recoveryWrites(t), []);
  assert.equal(storage.getItem(CLEAN_KEY), '0');
  assert.equal(storage.getItem(AUTOSAVE_KEY), null, 'nor is the field autosaved');
});
