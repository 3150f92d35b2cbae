import test from 'node:test';
import assert from 'node:assert/strict';
import { mount, settle, sessionText, RECIPE } from './keeping-support.js';
import { LIB_KEY } from '../../../../web/src/catalogue/library.js';
import { RECENT_KEY } from '../../../../web/src/documents/recent.js';
import { LAST_SAVE_KEY } from '../../../../web/src/documents/recovery.js';

const SHELF = '/home/u/Documents/ULMA/Sessions';

test('the drawer: its texts, opening fills the open title and focuses the name, DISMISS hides it', async () => {
  const t = mount();
  const texts = [
    ['session-save-ok', 'SAVE TO MY LIBRARY'], ['session-save-as', 'EXPORT .ULMA AS'], ['session-open', 'OPEN'],
    ['session-reveal', 'SHOW IN FOLDER'], ['session-save-cancel', 'DISMISS'],
  ];
  for (const [id, text] of texts) assert.equal(t.$(id).textContent, text, id);
  assert.equal(t.$('session-name').placeholder, 'NAME');
  assert.equal(t.doc.querySelector('#session-drawer .keeping-note').textContent,
    'SAVE TO MY LIBRARY stores this field on this device. On desktop it also writes or updates a portable .ulma document.');
  assert.ok(t.$('session-drawer').hidden);
  t.keeping.openDrawer();
  assert.equal(t.$('session-drawer').hidden, false);
  assert.equal(t.doc.activeElement, t.$('session-name'));
  assert.equal(t.$('session-name').value, '');
  assert.equal(t.$('session-reveal').hidden, true, 'no open document, no SHOW IN FOLDER');
  t.$('session-save-cancel').click();
  assert.ok(t.$('session-drawer').hidden);
  assert.equal(t.keeping.closeDrawer(), false);
});

test('a blank name only says so; key presses in the name reach no page shortcut', async () => {
  const t = mount();
  const seen = [];
  t.win.addEventListener('keydown', (e) => seen.push(e.key));
  t.keeping.openDrawer();
  t.$('session-name').value = '   ';
  t.$('session-name').dispatchEvent(new t.win.KeyboardEvent('keydown', { key: '1', bubbles: true }));
  t.$('session-name').dispatchEvent(new t.win.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  await settle();
  assert.deepEqual(seen, []);
  assert.equal(t.$('session-save-status').textContent, 'a session needs a name');
  assert.deepEqual(t.saves(), []);
  assert.equal(t.storage.getItem(LIB_KEY), null);
});

test('desktop save: the shelf file, the FILED line, the saved field, the recent entry and the save time', async () => {
  const t = mount();
  t.keeping.openDrawer();
  t.$('session-name').value = '  Morning Field ';
  // Two clicks while the first is filing: one file, one saved field.
  t.$('session-save-ok').click();
  t.$('session-save-ok').click();
  assert.equal(t.$('session-save-status').textContent, 'filing the session…');
  await settle();
  await settle();
  assert.deepEqual(t.saves(), [{ dir: 'sessions', name: 'Morning Field.ulma', overwrite: false }]);
  const written = JSON.parse(t.platform.files[`${SHELF}/Morning Field.ulma`]);
  assert.equal(written.format, 'ulma.session');
  assert.equal(written.title, 'Morning Field');
  assert.deepEqual(written.state, RECIPE);
  assert.deepEqual(t.status, [['ok', 'FILED · Morning Field.ulma']]);
  assert.ok(t.$('session-drawer').hidden);
  assert.equal(t.$('session-save-status').textContent, '');
  const saved = JSON.parse(t.storage.getItem(LIB_KEY));
  assert.equal(saved.length, 1);
  assert.deepEqual({ ...saved[0], id: saved[0].id.replace(/\d+$/, 'N'), created: typeof saved[0].created }, {
    id: 'usr-N', kind: 'recipe', name: 'Morning Field', tier: 'operator', template: 'operator state', meta: '', note: '',
    recipe: RECIPE, created: 'string',
  });
  const recent = JSON.parse(t.storage.getItem(RECENT_KEY));
  assert.deepEqual(recent.map((e) => [e.title, e.reference, e.name]), [['Morning Field', `${SHELF}/Morning Field.ulma`, 'Morning Field.ulma']]);
  assert.equal(Number(t.storage.getItem(LAST_SAVE_KEY)), t.keeping.documents.lastExplicitSavedAt);
  // Reopened, the drawer offers the open title and SHOW IN FOLDER, which reveals the file.
  t.keeping.openDrawer();
  assert.equal(t.$('session-name').value, 'Morning Field');
  assert.equal(t.$('session-reveal').hidden, false);
  t.$('session-reveal').click();
  await settle();
  assert.deepEqual(t.revealed, [`${SHELF}/Morning Field.ulma`]);
});

test('a taken name files under the host\'s name with the FILED AS line', async () => {
  const t = mount({ answers: { saveTextDocument: { path: `${SHELF}/Morning Field-2.ulma`, name: 'Morning Field-2.ulma', renamed: true } } });
  t.keeping.openDrawer();
  t.$('session-name').value = 'Morning Field';
  await t.keeping.doSaveSession(false);
  assert.deepEqual(t.status, [['ok', 'FILED AS Morning Field-2.ulma — THE NAME WAS ALREADY IN USE']]);
});

test('save failures and a dismissed Save As leave everything as it was', async () => {
  const cases = [
    { answers: {}, saveAs: true, drawer: 'SAVE DISMISSED', status: [] },
    { answers: { saveTextDocument: { reject: { code: 'io', message: 'No space left on device (os error 28)' } } }, saveAs: false,
      drawer: 'No space left on device (os error 28)', status: [['error', 'No space left on device (os error 28)']] },
    { answers: { saveTextDocument: { reject: 'shell failure' } }, saveAs: false, drawer: 'shell failure', status: [['error', 'shell failure']] },
  ];
  for (const c of cases) {
    const t = mount({ answers: c.answers });
    t.keeping.openDrawer();
    t.$('session-name').value = 'Field';
    await t.keeping.doSaveSession(c.saveAs);
    assert.equal(t.$('session-save-status').textContent, c.drawer);
    assert.deepEqual(t.status, c.status);
    assert.equal(t.$('session-drawer').hidden, false);
    assert.equal(t.storage.getItem(LIB_KEY), null);
    assert.equal(t.keeping.documents.current, null);
  }
});

test('browser save: the recent entry reopens the saved field; a gone one is MISSING, then FORGET · CONFIRM', async () => {
  const t = mount({ desktop: false });
  t.keeping.openDrawer();
  t.$('session-name').value = 'Night Field';
  await t.keeping.doSaveSession(false);
  assert.deepEqual(t.status, [['ok', 'FILED · Night Field.ulma']]);
  const [entry] = JSON.parse(t.storage.getItem(RECENT_KEY));
  assert.match(entry.reference, /^library:usr-\d+$/);
  assert.equal(entry.name, 'Night Field.ulma');
  t.keeping.openDrawer();
  const row = () => t.doc.querySelector('#recent-sessions .recent-session');
  assert.equal(row().dataset.missing, 'false');
  assert.equal(row().querySelector('button').textContent, 'Night Field');
  row().querySelector('button').click();
  await settle();
  assert.deepEqual(t.applied, [RECIPE]);
  assert.deepEqual(t.status.at(-1), ['ok', 'OPENED · Night Field']);
  assert.ok(t.$('session-drawer').hidden);
  // The saved field is deleted elsewhere: the entry fails, is marked missing, and can be forgotten.
  t.storage.setItem(LIB_KEY, '[]');
  t.keeping.openDrawer();
  row().querySelector('button').click();
  await settle();
  assert.equal(t.$('session-save-status').textContent, 'This local session is no longer available.');
  assert.equal(row().dataset.missing, 'true');
  assert.equal(row().querySelector('.recent-session-open').textContent, 'Night Field · MISSING');
  const forget = row().querySelector('.recent-session-forget');
  assert.equal(forget.textContent, 'FORGET');
  forget.click();
  assert.equal(row().querySelector('.recent-session-forget').textContent, 'CONFIRM');
  row().querySelector('.recent-session-forget').click();
  assert.equal(row(), null);
  assert.deepEqual(JSON.parse(t.storage.getItem(RECENT_KEY)), []);
});

test('recent entries: a shelf path reopens through the service; a gone file and a browser entry are MISSING', async () => {
  const t = mount({ files: { [`${SHELF}/Here.ulma`]: sessionText('Here') } });
  t.storage.setItem(RECENT_KEY, JSON.stringify([
    { title: 'Gone', reference: `${SHELF}/Gone.ulma`, name: 'Gone.ulma', lastOpened: 3 },
    { title: 'Here', reference: `${SHELF}/Here.ulma`, name: 'Here.ulma', lastOpened: 2 },
    { title: 'Download', reference: null, name: 'Download.ulma', lastOpened: 1 },
  ]));
  t.keeping.openDrawer();
  const buttons = () => [...t.doc.querySelectorAll('#recent-sessions .recent-session-open')];
  assert.deepEqual(buttons().map((b) => b.textContent), ['Gone', 'Here', 'Download']);
  buttons()[0].click();
  await settle();
  assert.equal(t.$('session-save-status').textContent, 'No such file or directory (os error 2)');
  buttons()[2].click();
  await settle();
  assert.equal(t.$('session-save-status').textContent, 'This browser session has no reusable file reference.');
  assert.deepEqual(buttons().map((b) => b.textContent), ['Gone · MISSING', 'Here', 'Download · MISSING']);
  buttons()[1].click();
  await settle();
  await settle();
  assert.deepEqual(t.applied, [{ v: 2, voices: [{ freq: 200 }] }]);
  assert.deepEqual(t.status.at(-1), ['ok', 'OPENED · Here']);
  assert.deepEqual(t.keeping.documents.current.target, { dir: 'sessions', name: 'Here.ulma', overwrite: true });
});

test('OPEN: dismissed, opened, refused', async () => {
  const dismissed = mount();
  dismissed.keeping.openDrawer();
  await dismissed.keeping.openDialog();
  assert.equal(dismissed.$('session-save-status').textContent, 'OPEN DISMISSED');
  const opened = mount({ answers: { openFileDialog: ['/elsewhere/Dawn.ulma'] }, files: { '/elsewhere/Dawn.ulma': sessionText('Dawn') } });
  opened.keeping.openDrawer();
  await opened.keeping.openDialog();
  assert.deepEqual(opened.status, [['ok', 'OPENED · Dawn']]);
  assert.ok(opened.$('session-drawer').hidden);
  const bad = mount({ answers: { openFileDialog: ['/x/bad.ulma'] }, files: { '/x/bad.ulma': '{"format":"ulma.moment","version":1}' } });
  bad.keeping.openDrawer();
  await bad.keeping.openDialog();
  const hint = 'This file is a sealed moment (an Edition), not a session document: add it to the moment bank with IMPORT .ULMA, or play it in VASK Player.';
  assert.equal(bad.$('session-save-status').textContent, hint);
  assert.deepEqual(bad.status, [['error', hint]]);
});

test('every way a document opens names it, and only it; the drawer names a saved field on stage by its own name', async () => {
  const named = [];
  let onStage = null;
  const files = { '/elsewhere/Dawn.ulma': sessionText('Dawn'), '/in/Launch.ulma': sessionText('Launch'), '/in/Second.ulma': sessionText('Second') };
  const p = mount({
    answers: { openFileDialog: ['/elsewhere/Dawn.ulma'] }, files, launch: '/in/Launch.ulma',
    onOpened: (title) => named.push(title), savedFieldName: () => onStage,
  });
  await p.keeping.startLifecycle();
  assert.deepEqual(named, ['Launch']);
  p.emitOpen('/in/Second.ulma');
  await settle();
  await settle();
  await p.keeping.openDialog();
  await p.keeping.openDocument({ name: 'drop.ulma', text: async () => sessionText('Dropped') });
  assert.deepEqual(named, ['Launch', 'Second', 'Dawn', 'Dropped']);
  assert.equal(p.keeping.openTitle, 'Dropped');
  p.keeping.openDrawer();
  assert.equal(p.$('session-name').value, 'Dropped');
  onStage = 'evening';
  p.keeping.openDrawer();
  assert.equal(p.$('session-name').value, 'evening', 'a saved field on stage is named by its own name');
  // A document that does not open names nothing.
  await p.keeping.openDocument({ name: 'bad.ulma', text: async () => '{"format":"other"}' });
  assert.equal(named.length, 4);
});

test('SAVE FIELD: the page\'s own button is wired once; without one a button is put where the page asks', () => {
  const own = mount({ html: '<body><button id="save-session">SAVE FIELD</button></body>' });
  own.keeping.placeSaveButton(own.doc.body);
  assert.equal(own.doc.querySelectorAll('#save-session').length, 1);
  own.$('save-session').click();
  assert.equal(own.$('session-drawer').hidden, false);
  const none = mount({ html: '<body><div id="rail"></div></body>' });
  const button = none.keeping.placeSaveButton(none.$('rail'));
  assert.equal(button.parentElement, none.$('rail'));
  assert.equal(button.textContent, 'SAVE FIELD');
  button.click();
  assert.equal(none.$('session-drawer').hidden, false);
});

test('SAVE AS clicked while a plain save files waits for it, then asks for a path', async () => {
  const t = mount({ answers: { saveFileDialog: '/tmp/Elsewhere.ulma' } });
  t.keeping.openDrawer();
  t.$('session-name').value = 'Field';
  const plain = t.keeping.doSaveSession(false);
  const as = t.keeping.doSaveSession(true);
  assert.notEqual(plain, as);
  assert.equal(t.calls('saveFileDialog').length, 0);
  await as;
  assert.equal(t.calls('saveFileDialog').length, 1);
  assert.deepEqual(t.saves(), [{ dir: 'sessions', name: 'Field.ulma', overwrite: false }, { path: '/tmp/Elsewhere.ulma', overwrite: true }]);
});

test('a filed document whose saved field cannot be written says what was filed and what was not', async () => {
  for (const desktop of [true, false]) {
    const t = mount({ desktop });
    const setItem = t.storage.setItem.bind(t.storage);
    t.storage.setItem = (key, value) => {
      if (key === LIB_KEY) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return setItem(key, value);
    };
    t.keeping.openDrawer();
    t.$('session-name').value = 'Field';
    await t.keeping.doSaveSession(false);
    const [kind, line] = t.status.at(-1);
    assert.equal(kind, 'error', `desktop ${desktop}`);
    assert.match(line, /^FILED (· |AS ).+ — NOT ADDED TO MY LIBRARY: the saved fields on this device could not be written$/, line);
    assert.equal(t.$('session-save-status').textContent, line);
    assert.equal(t.$('session-drawer').hidden, false, 'the drawer stays open on the half-done save');
    assert.equal(t.storage.getItem(LIB_KEY), null);
    assert.ok(!/library:/.test(t.storage.getItem('rararevi.desktop.recents.v1') ?? ''), 'no recent entry points at a field that was not saved');
  }
});
