import test from 'node:test';
import assert from 'node:assert/strict';
import { runEntrances } from '../../../../web/src/instrument/modes/entrances.js';
import { EngineMismatch } from '../../../../web/src/seal/moment.js';

function rig({ search, pathway = 'create', moment = () => ({ v: 2, voices: [], name: 'KEPT' }), generate = true, breath = true } = {}) {
  const log = [];
  const deps = {
    search, pathway,
    modes: {
      startBreath: (id) => { log.push(['breath', id]); return breath; },
      generateRoom: (id) => { log.push(['generate', id]); return generate; },
      armSession: (entry) => log.push(['arm', entry.id]),
    },
    observe: {
      showRefusal: (token, error) => log.push(['refusal', token, error.sealed?.version ?? null]),
      enterChamber: (name) => log.push(['observe', name]),
    },
    openMoment: (token) => { log.push(['open', token]); return moment(token); },
    applyRecipe: (r) => log.push(['apply', r.name ?? null]),
    getSession: (id) => (id === 'cf-aube' ? { id } : null),
    redirect: () => log.push(['redirect']),
    warn: () => {},
    unreadable: (notice) => log.push(['unreadable', notice.message]),
  };
  return { result: runEntrances(deps), log };
}

test('breath wins over generate; a generated field keeps the moment closed', () => {
  assert.deepEqual(rig({ search: '?breath=box&generate=repos&m=tok' }).log, [['breath', 'box']]);
  assert.deepEqual(rig({ search: '?generate=repos&m=tok' }).log, [['generate', 'repos']]);
  // A failed generate lets the moment open.
  assert.deepEqual(rig({ search: '?generate=nowhere&m=tok', generate: false }).log,
    [['generate', 'nowhere'], ['open', 'tok'], ['apply', 'KEPT'], ['observe', 'KEPT']]);
});

test('a moment: opened into OBSERVE, refused with its seal, or said unreadable when it is no token or does not apply', () => {
  assert.deepEqual(rig({ search: '?m=t', moment: () => ({ v: 2, voices: [] }) }).log, [['open', 't'], ['apply', null], ['observe', 'A SEALED MOMENT']]);
  const foreign = () => { throw new EngineMismatch('refuse', { sealed: { version: '1.0' }, current: {} }); };
  const refused = rig({ search: '?m=t', moment: foreign });
  assert.deepEqual(refused.log, [['open', 't'], ['refusal', 't', '1.0']]);
  assert.equal(refused.result.moment, 'refused');
  const broken = rig({ search: '?m=t', moment: () => { throw new SyntaxError('malformed token: not JSON'); } });
  assert.deepEqual(broken.log, [['open', 't'], ['unreadable', 'THE OPEN LINK COULD NOT BE READ']]);
  assert.equal(broken.result.moment, 'unreadable');
  // A token that opens but whose recipe cannot be applied is no better.
  const said = [];
  const failing = runEntrances({
    search: '?m=t', pathway: 'create', modes: {}, observe: { enterChamber() {} }, getSession: () => null, redirect() {}, warn() {},
    openMoment: () => ({ v: 2, voices: [] }), applyRecipe: () => { throw new TypeError('voice entry'); },
    unreadable: (notice) => said.push(notice.message),
  });
  assert.equal(failing.moment, 'unreadable');
  assert.deepEqual(said, ['THE OPEN LINK COULD NOT BE READ']);
});

test('session stages a known entry; the catalogue pathways go to the catalogue unless addressed', () => {
  // [search, pathway, redirected]
  const cases = [
    ['', 'play', true], ['', 'guide', true], ['', 'create', false], ['?session=cf-aube', 'play', false],
    ['?session=gone', 'play', true], ['?m=broken', 'guide', false], ['?generate=x', 'play', false], ['?breath=x', 'guide', false],
    ['?session=%', 'play', true],
  ];
  for (const [search, pathway, redirected] of cases) {
    const { result, log } = rig({ search, pathway, moment: () => { throw new Error('no'); }, generate: false, breath: false });
    assert.equal(result.redirected, redirected, `${search} on ${pathway}`);
    assert.equal(log.some(([k]) => k === 'redirect'), redirected);
  }
  assert.deepEqual(rig({ search: '?session=cf-aube' }).log, [['arm', 'cf-aube']]);
});

test('one entrance wins: the first of breath, generate, m and session that opens something', () => {
  // [search, what was applied, held]
  const cases = [
    ['?generate=repos&session=cf-aube', [['generate', 'repos']], true],
    ['?breath=box&session=cf-aube', [['breath', 'box']], true],
    ['?m=tok&session=cf-aube', [['open', 'tok'], ['apply', 'KEPT'], ['observe', 'KEPT']], true],
    ['?session=cf-aube', [['arm', 'cf-aube']], true],
    ['?session=gone', [], false],
    ['', [], false],
  ];
  for (const [search, log, holds] of cases) {
    const got = rig({ search });
    assert.deepEqual(got.log, log, search);
    assert.equal(got.result.holds, holds, search);
  }
  // A key that opens nothing hands the turn on: a failed generate lets the session stage.
  assert.deepEqual(rig({ search: '?generate=nowhere&session=cf-aube', generate: false }).log, [['generate', 'nowhere'], ['arm', 'cf-aube']]);
  const broken = rig({ search: '?m=bad&session=cf-aube', moment: () => { throw new Error('no'); } });
  assert.deepEqual(broken.log, [['open', 'bad'], ['unreadable', 'THE OPEN LINK COULD NOT BE READ'], ['arm', 'cf-aube']]);
  const foreign = () => { throw new EngineMismatch('refuse', { sealed: { version: '1.0' }, current: {} }); };
  assert.deepEqual(rig({ search: '?m=t&session=cf-aube', moment: foreign }).log, [['open', 't'], ['refusal', 't', '1.0']]);
});

test('open=instrument keeps the catalogue pathways on the instrument', () => {
  for (const pathway of ['play', 'guide', 'create']) {
    const { result, log } = rig({ search: '?open=instrument', pathway });
    assert.equal(result.redirected, false, pathway);
    assert.deepEqual(log, [], pathway);
  }
  assert.equal(rig({ search: '?open=other', pathway: 'play' }).result.redirected, true);
});
