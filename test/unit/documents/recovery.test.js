import test, { mock } from 'node:test';
import assert from 'node:assert/strict';
import {
  DebouncedRecovery, RecoveryService, recoveryDecision, CLEAN_KEY, LAST_SAVE_KEY, RECOVERY_KEY,
} from '../../../web/src/documents/recovery.js';
import { parseUlmaDocument } from '../../../web/src/documents/documents.js';
import { fakePlatform, memoryStorage } from '../../support/fake-platform.js';

const STATE = { v: 2, voices: [{ id: 'A', freq: 136.1 }] };

test('ten changes 500 ms apart produce one write, 1800 ms after the tenth', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    let writes = 0;
    const d = new DebouncedRecovery(async () => { writes++; });
    for (let i = 0; i < 10; i++) { d.markChanged(); mock.timers.tick(500); }
    assert.equal(writes, 0);
    mock.timers.tick(1299);
    assert.equal(writes, 0);
    mock.timers.tick(1);
    await Promise.resolve();
    assert.equal(writes, 1);
    assert.equal(await d.flush(), false, 'nothing pending after the write');
  } finally {
    mock.timers.reset();
  }
});

test('a failed scheduled write is reported once and not retried until the next change', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const errors = [];
    let attempts = 0;
    const d = new DebouncedRecovery(async () => { attempts++; throw new Error('disk full'); }, { onError: (e) => errors.push(e.message) });
    d.markChanged();
    mock.timers.tick(1800);
    await new Promise((r) => setImmediate(r));
    mock.timers.tick(10000);
    assert.deepEqual([attempts, errors], [1, ['disk full']]);
    d.markChanged();
    d.cancel();
    mock.timers.tick(5000);
    assert.equal(attempts, 1);
  } finally {
    mock.timers.reset();
  }
});

test('the decision table', () => {
  const c = (modified) => ({ document: {}, modified });
  const cases = [
    [null, 0, false, 'none'],
    [{ modified: 9 }, 0, false, 'none'],
    [c(100), 100, true, 'stale'],
    [c(100), 200, false, 'stale'],
    [c(undefined), 0, false, 'stale'],
    [c(300), 200, true, 'offer-newer'],
    [c(300), 200, false, 'offer-unclean'],
    [c(300), undefined, false, 'offer-unclean'],
  ];
  for (const [cand, last, clean, want] of cases) assert.equal(recoveryDecision(cand, last, clean), want);
  // A copy of a field the operator already has (showing, saved) is held, whatever its time.
  const copy = { document: { state: { v: 2, voices: [{ freq: 138.1, on: true }] } }, modified: 300 };
  assert.equal(recoveryDecision(copy, 200, false, [{ voices: [{ on: true, freq: 138.1 }], v: 2 }]), 'held');
  assert.equal(recoveryDecision(copy, 200, true, [{ v: 2, voices: [{ freq: 138.11, on: true }] }, null]), 'offer-newer');
  assert.equal(recoveryDecision({ ...copy, modified: 100 }, 200, false, [copy.document.state]), 'stale');
});

test('clean-exit flag and last save time survive refusals as their defaults', () => {
  const storage = memoryStorage();
  const svc = new RecoveryService({ capture: () => STATE, storage, platform: fakePlatform({ desktop: false }) });
  assert.equal(svc.startSession(), false);
  assert.equal(storage.getItem(CLEAN_KEY), '0');
  svc.markClean();
  assert.equal(new RecoveryService({ storage, platform: fakePlatform() }).startSession(), true);
  storage.setItem(LAST_SAVE_KEY, 'garbage');
  assert.equal(svc.lastSavedAt(), 0);
  const refused = new RecoveryService({ capture: () => STATE, storage: memoryStorage({ refuse: true }), platform: fakePlatform() });
  assert.equal(refused.startSession(), false);
  assert.equal(refused.lastSavedAt(), 0);
  refused.markClean();
  refused.successfulSave(5);
});

test('desktop: the copy overwrites Recovery/current.ulma and comes back as the candidate', async () => {
  const platform = fakePlatform({ desktop: true });
  const svc = new RecoveryService({ capture: () => STATE, title: () => 'Morning', storage: memoryStorage(), platform, now: () => 1000 });
  await svc.write();
  const [target, text] = platform.calls.find((c) => c.name === 'saveTextDocument').args;
  assert.deepEqual(target, { dir: 'recovery', name: 'current.ulma', overwrite: true });
  const written = parseUlmaDocument(text);
  assert.deepEqual([written.title, written.metadata, written.instrument.engine, written.createdAt],
    ['Morning', { recovery: true }, null, '1970-01-01T00:00:01.000Z']);

  platform.files['/r/current.ulma'] = text;
  const withEntry = new RecoveryService({
    storage: memoryStorage(), platform: Object.assign(platform, {
      listRecentDocuments: async () => [{ path: '/r/current.ulma', name: 'current.ulma', bytes: 1, modified: 1234 }],
    }),
  });
  const cand = await withEntry.candidate();
  assert.deepEqual([cand.modified, cand.reference, cand.document.title], [1234, '/r/current.ulma', 'Morning']);
  platform.files['/r/current.ulma'] = '{broken';
  await assert.rejects(withEntry.candidate(), { code: 'invalid-document' });
});

test('browser: the copy lives in local storage; an explicit save deletes it', async () => {
  const storage = memoryStorage();
  const svc = new RecoveryService({ capture: () => STATE, storage, platform: fakePlatform({ desktop: false }), now: () => 777 });
  assert.equal(await svc.candidate(), null);
  await svc.write();
  const cand = await svc.candidate();
  assert.equal(cand.modified, 777);
  assert.equal(recoveryDecision(cand, svc.lastSavedAt(), false), 'offer-unclean');
  svc.successfulSave(900);
  assert.equal(storage.getItem(RECOVERY_KEY), null);
  assert.equal(svc.lastSavedAt(), 900);
  storage.setItem(RECOVERY_KEY, '{"contents": 5}');
  assert.equal(await svc.candidate(), null);
  await assert.rejects(new RecoveryService({ capture: () => STATE, storage: memoryStorage({ full: true }), platform: fakePlatform({ desktop: false }) }).write());
});

test('the default timers are the page\'s own, called on the page (a browser refuses any other receiver)', () => {
  const real = globalThis.setTimeout;
  const receivers = [];
  globalThis.setTimeout = function (fn, ms) { receivers.push(this); return real(() => {}, ms); };
  try {
    const scheduler = new DebouncedRecovery(async () => {}, { delay: 1 });
    scheduler.markChanged();
    scheduler.cancel();
  } finally {
    globalThis.setTimeout = real;
  }
  assert.deepEqual(receivers, [globalThis]);
});

test('a failed write says "Recovery could not be written." first, then why', async () => {
  const cases = [
    [{ reject: { code: 'io', message: 'Not a directory (os error 20)' } }, 'io', 'Recovery could not be written. Not a directory (os error 20)'],
    [{ reject: 'Command save_text_document not found' }, 'unknown', 'Recovery could not be written. Command save_text_document not found'],
    [{ reject: { code: 'io' } }, 'io', 'Recovery could not be written.'],
  ];
  for (const [answer, code, message] of cases) {
    let reported;
    const heard = new Promise((resolve) => { reported = resolve; });
    const svc = new RecoveryService({
      capture: () => STATE, storage: memoryStorage(), platform: fakePlatform({ answers: { saveTextDocument: answer } }),
      delay: 0, onError: (e) => reported(e),
    });
    await assert.rejects(svc.write(), { code, message });
    svc.markChanged();
    assert.deepEqual(await heard, { code, message });
  }
  const full = new RecoveryService({ capture: () => STATE, storage: memoryStorage({ full: true }), platform: fakePlatform({ desktop: false }) });
  await assert.rejects(full.write(), (e) => e.message.startsWith('Recovery could not be written. '));
});
