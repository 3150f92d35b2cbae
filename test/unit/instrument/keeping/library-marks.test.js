// My Library's store and its page wiring: every way a moment comes in gives the same entry,
// refusals leave the bank as it was, names stay text, and the bank keeps 64.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { sealMoment } from '../../../../web/src/seal/moment.js';
import { encodeToken, decodeToken } from '../../../../web/src/seal/token.js';
import { ENGINE } from '../../../../web/src/seal/engine-contract.js';
import { MOMENT_BANK_KEY } from '../../../../web/src/catalogue/library.js';
import { MomentBank, extractToken, BANK_TEXT, ulmaWrapper } from '../../../../web/src/instrument/keeping/library-moments.js';
import { mountBank } from '../../../../web/src/instrument/keeping/library-marks.js';
import { ulmaName } from '../../../../web/src/instrument/keeping/capture-files.js';
import { memoryStorage } from '../../../support/fake-platform.js';

const RECIPE = Object.freeze({ v: 2, voices: [{ on: true, freq: 136.1, wave: 'sine', level: 0.4, pan: 0 }], suiteSpread: 0.5 });
const sealed = (name, at = 1_700_000_000_000) => sealMoment({ ...RECIPE, name }, { sealed: at, space: { width: 0.5 } });
const TOKEN = sealed('Été 2');
const wrapper = (token = TOKEN, extra = {}) => JSON.stringify({ ...ulmaWrapper({ name: 'Été 2', at: 1, token }, ENGINE), ...extra }, null, 2);

function newBank(storage = memoryStorage()) {
  let t = 1_800_000_000_000;
  return { storage, bank: new MomentBank({ storage, now: () => (t += 1000) }) };
}

test('a wrapper file, a bare token, a full link and a link with other keys first all add the same moment', () => {
  const ways = [
    ['wrapper file', (b) => b.addFileText(wrapper(), 'Ete_2-mk-1.ulma')],
    ['bare token', (b) => b.addPasted(`  ${TOKEN}\n`)],
    ['full link', (b) => b.addPasted(`https://example.org/ulma/index.html?m=${TOKEN}`)],
    ['other keys before m', (b) => b.addPasted(`ulma://localhost/index.html?path=guide&profile=full&m=${TOKEN}`)],
    ['wrapper pasted', (b) => b.addPasted(wrapper())],
    ['link in a text file', (b) => b.addFileText(`index.html?m=${TOKEN}\n`, 'link.txt')],
  ];
  for (const [what, add] of ways) {
    const { bank } = newBank();
    const res = add(bank);
    assert.equal(res.ok, true, what);
    assert.equal(res.message, BANK_TEXT.added, what);
    const [entry] = bank.list();
    assert.deepEqual([entry.token, entry.name], [TOKEN, 'Été 2'], what);
    assert.match(entry.id, /^mk-\d+$/, what);
  }
});

test('a 15-character token alone is refused; inside a link it is taken', () => {
  const short = 'abcdefghijklmno';
  assert.equal(extractToken(short), null);
  assert.equal(extractToken(`${short}p`), `${short}p`);
  assert.equal(extractToken(`index.html?m=${short}`), short);
  assert.equal(extractToken('index.html?m=*'), null);
  assert.equal(extractToken('{"token":"  abc  "}'), 'abc');
  const { bank } = newBank();
  assert.deepEqual(bank.addPasted(short), { ok: false, message: BANK_TEXT.notLink });
  assert.deepEqual(bank.addPasted(`index.html?m=${short}`), { ok: false, message: BANK_TEXT.notMoment });
  assert.deepEqual(bank.list(), []);
});

test('a file is refused with its reason, and the bank is left exactly as it was', () => {
  const { bank, storage } = newBank();
  bank.addPasted(TOKEN);
  const before = storage.getItem(MOMENT_BANK_KEY);
  const cases = [
    [JSON.stringify({ format: 'ulma.session', version: 1, token: TOKEN }), BANK_TEXT.session],
    [wrapper('abcdefghijklmno'), BANK_TEXT.noToken],
    [wrapper(TOKEN, { v: 3 }), BANK_TEXT.futureFile],
    [JSON.stringify({ format: 'something.else', token: TOKEN }), BANK_TEXT.notUlma],
    ['[1,2]', BANK_TEXT.notUlma],
    [JSON.stringify({ token: 'abc' }), BANK_TEXT.notMoment],
    [wrapper('A'.repeat(40)), BANK_TEXT.notMoment],
    [wrapper(encodeToken({ ...RECIPE, name: 'plate' })), BANK_TEXT.plate],
    ['not a moment at all', BANK_TEXT.notUlma],
  ];
  for (const [text, message] of cases) {
    assert.deepEqual(bank.addFileText(text, 'x.ulma'), { ok: false, message }, text.slice(0, 40));
    assert.equal(storage.getItem(MOMENT_BANK_KEY), before);
  }
});

test('a JSON file holding {"token": …} adds its moment', () => {
  const { bank } = newBank();
  assert.deepEqual(bank.addFileText(JSON.stringify({ token: TOKEN }), 'moment.json').message, BANK_TEXT.added);
  assert.equal(bank.list()[0].token, TOKEN);
});

// A plate token (a recipe without a seal) and a newer recipe are no moment this instrument
// recalls: refused at the door, the bank as it was; a stored one gets its true reason on RECALL.
test('a plate token or a future recipe is refused at the door with the true reason', () => {
  const future = sealMoment({ ...RECIPE, v: 2 }, { sealed: 1 });
  const futureToken = encodeToken({ ...decodeToken(future), v: 3 });
  const CASES = [
    ['plate token', encodeToken({ ...RECIPE, name: 'plate' }), BANK_TEXT.plate],
    ['future recipe', futureToken, BANK_TEXT.future(3)],
    ['another engine\'s seal: kept for RECALL to judge', encodeToken({ ...decodeToken(TOKEN), m: { engine: { name: 'KV-07', version: '9.9.9', hash: 'ffffffff' } } }), BANK_TEXT.added],
  ];
  for (const [label, token, message] of CASES) {
    const { bank } = newBank();
    assert.equal(bank.addPasted(token).message, message, label);
    assert.equal(bank.list().length, message === BANK_TEXT.added ? 1 : 0, label);
  }
});

test('a token without a name is listed as UPLOAD; names from strangers are one capped line', () => {
  const { bank } = newBank();
  bank.addPasted(sealMoment({ ...RECIPE }, { sealed: 1 }));
  bank.addPasted(sealed(`<img src=x onerror=alert(1)>\n${'N'.repeat(300)}`));
  const [long, upload] = bank.list();
  assert.equal(upload.name, 'UPLOAD');
  assert.equal(long.name.length, 120);
  assert.ok(long.name.startsWith('<img src=x onerror=alert(1)>NNN'));
});

test('the bank keeps 64, newest first; unreadable storage reads as empty; same-millisecond marks keep distinct ids', () => {
  const storage = memoryStorage();
  const bank = new MomentBank({ storage, now: () => 5 });
  for (let i = 0; i < 65; i++) bank.put({ name: `M${i}`, at: 1000 + i, token: TOKEN });
  const list = bank.list();
  assert.equal(list.length, 64);
  assert.deepEqual([list[0].name, list[63].name], ['M64', 'M1']);
  bank.put({ name: 'again', at: 1064, token: TOKEN });
  assert.equal(new Set(bank.list().map((e) => e.id)).size, 64);
  storage.setItem(MOMENT_BANK_KEY, '{"not":"a list"}');
  assert.deepEqual(bank.list(), []);
  storage.setItem(MOMENT_BANK_KEY, '[null, 3, {"id":"mk-1","name":"ok","at":1,"token":"t"}, {"id":"mk-2","at":"x","token":"t"}]');
  assert.deepEqual(bank.list().map((e) => e.id), ['mk-1']);
});

function page({ storage = memoryStorage(), pathway = 'create' } = {}) {
  const dom = new JSDOM('<body><span id="chamber-name"></span><button id="chamber-mark"></button><span id="chamber-mark-count"></span></body>', { url: 'http://localhost/web/index.html' });
  const win = dom.window;
  const applied = [];
  const status = [];
  const delivered = [];
  let t = 1_750_000_000_000;
  const timers = [];
  const ctl = mountBank({
    doc: win.document, win, storage,
    captureRecipe: () => ({ ...RECIPE, lens: 2 }),
    applyRecipe: (r) => applied.push(r),
    audio: { suiteSpread: 0.7 },
    fieldName: () => 'NOCTURNE · II',
    status: { show: (...a) => status.push(a), showError: (e, f) => status.push(['error', f]) },
    platform: { deliver: async (...a) => { delivered.push(a); return { path: '/x', name: a[1], renamed: false }; } },
    engine: ENGINE,
    canFile: () => true,
    pathway: () => pathway,
    sessionElapsed: () => 65_000,
    now: () => (t += 1),
    setTimer: (fn, ms) => timers.push([fn, ms]),
  });
  return { win, ctl, applied, status, delivered, timers, storage };
}

test('mark, recall, export and delete through the library drawer', async () => {
  const p = page();
  const { name, saved } = p.ctl.markMoment();
  assert.deepEqual({ name, saved }, { name: 'NOCTURNE · II', saved: true });
  const [entry] = p.ctl.bank.list();
  const moment = decodeToken(entry.token);
  assert.deepEqual(moment.m.space, { width: 0.7 });
  assert.equal(moment.m.sealed, entry.at);

  p.ctl.openBank();
  const doc = p.win.document;
  const rows = doc.querySelectorAll('#bank-list .bank-row');
  assert.equal(rows.length, 1);
  assert.equal(rows[0].querySelector('.bank-name').textContent, 'NOCTURNE · II');
  rows[0].querySelector('.bank-recall').click();
  assert.equal(p.applied.length, 1);
  assert.deepEqual({ ...p.applied[0], m: undefined }, { ...RECIPE, lens: 2, name: 'NOCTURNE · II', m: undefined });
  assert.equal(doc.getElementById('bank-drawer').hidden, true);

  await p.ctl.exportUlma(entry);
  const [text, fileName, type, shelf] = p.delivered[0];
  assert.equal(fileName, `NOCTURNE_II-${entry.id}.ulma`);
  assert.deepEqual([type, shelf], ['application/x-ulma', 'banks']);
  assert.deepEqual(Object.keys(JSON.parse(text)), ['format', 'v', 'name', 'sealed', 'engine', 'token']);
  assert.equal(doc.getElementById('bank-status').textContent, `FILED · ${fileName}`);

  p.ctl.openBank();
  doc.querySelector('#bank-list .bank-remove').click();
  assert.deepEqual(p.ctl.bank.list(), []);
  assert.equal(doc.querySelector('#bank-list').textContent, 'no marks yet — press ◆ MARK to bank the field you are in');
});

test('a moment of another engine is added, refused on recall, and kept', () => {
  const p = page();
  const foreign = encodeToken({ ...JSON.parse(Buffer.from(TOKEN, 'base64url').toString()), m: { engine: { name: 'KV-07', version: '9', hash: '00000000' } } });
  assert.equal(p.ctl.paste(foreign).ok, true);
  p.ctl.openBank();
  p.win.document.querySelector('.bank-recall').click();
  assert.equal(p.win.document.getElementById('bank-status').textContent, BANK_TEXT.mismatch);
  assert.equal(p.applied.length, 0);
  assert.equal(p.ctl.bank.list().length, 1);
});

test('a mark with storage full reports NOT SAVED and adds nothing', () => {
  const p = page({ storage: memoryStorage({ full: true }) });
  const btn = p.win.document.createElement('button');
  p.ctl.markButton(btn);
  assert.equal(btn.textContent, '◆ NOT SAVED');
  const bar = p.win.document.getElementById('chamber-mark');
  p.ctl.observeMark(bar);
  assert.deepEqual(p.status.at(-1), ['COULD NOT SAVE — LOCAL STORAGE UNAVAILABLE', 'error', 7000]);
  assert.equal(p.ctl.sessionMarkCount, 0);
});

test('the OBSERVE bar mark counts on the guide pathway and the STANDBY summary reports it', () => {
  const p = page({ pathway: 'guide' });
  p.ctl.wireObserveBar();
  const doc = p.win.document;
  assert.equal(doc.getElementById('chamber-mark-count').textContent, 'NO MARKS YET');
  doc.getElementById('chamber-mark').click();
  doc.getElementById('chamber-mark').click();
  assert.equal(doc.getElementById('chamber-mark').textContent, '◆ MARK 02');
  assert.equal(doc.getElementById('chamber-mark-count').textContent, 'MARKS THIS SESSION · 02');
  assert.deepEqual(p.status.at(-1), ['MARK 02 ADDED · 01:05', 'ok', 3200]);
  assert.equal(p.ctl.standbySummary(), 'SESSION ENDED · 2 MARKS — each sealed as a Moment in My Library');
  p.ctl.resetSessionMarks();
  assert.equal(p.ctl.standbySummary(), null);
  assert.equal(ulmaName({ name: 'Été 2', id: 'mk-5' }), '_t_2-mk-5.ulma');
});

test('entries stored before the door checked: RECALL gives the true reason; a name that is not text shows a fallback', () => {
  const plate = encodeToken({ ...RECIPE, name: 'plate' });
  const future = encodeToken({ ...decodeToken(TOKEN), v: 3 });
  const foreign = encodeToken({ ...decodeToken(TOKEN), m: { engine: { name: 'KV-07', version: '9.9.9', hash: 'ffffffff' } } });
  const storage = memoryStorage();
  storage.setItem(MOMENT_BANK_KEY, JSON.stringify([
    { id: 'mk-3', name: { evil: 1 }, at: 3, token: plate },
    { id: 'mk-2', name: '   ', at: 2, token: future },
    { id: 'mk-1', name: 'foreign', at: 1, token: foreign },
  ]));
  const p = page({ storage });
  p.ctl.openBank();
  const doc = p.win.document;
  assert.deepEqual([...doc.querySelectorAll('#bank-list .bank-name')].map((n) => n.textContent), ['UNTITLED MOMENT', 'UNTITLED MOMENT', 'foreign']);
  const status = () => doc.getElementById('bank-status').textContent;
  for (const [token, reason] of [[plate, BANK_TEXT.unsealedMoment], [future, BANK_TEXT.futureMoment(3)], [foreign, BANK_TEXT.mismatch]]) {
    assert.equal(p.ctl.recallMoment(token), false);
    assert.equal(status(), reason);
  }
  assert.deepEqual(p.applied, []);
});

test('PASTE OPEN LINK asks in an in-page field: Enter adds, a refusal keeps it open, Escape closes', () => {
  const p = page();
  p.win.prompt = () => { throw new Error('the web view\'s own prompt is never used'); };
  p.ctl.openBank();
  const doc = p.win.document;
  const row = doc.getElementById('bank-paste-row');
  const input = doc.getElementById('bank-paste-input');
  const key = (k) => input.dispatchEvent(new p.win.KeyboardEvent('keydown', { key: k, bubbles: true }));
  let leaked = 0;
  doc.body.addEventListener('keydown', () => { leaked += 1; });
  assert.equal(row.hidden, true);
  doc.getElementById('bank-paste').click();
  assert.deepEqual([row.hidden, doc.activeElement], [false, input]);
  input.value = 'hello';
  key('Enter');
  assert.deepEqual([doc.getElementById('bank-status').textContent, row.hidden], [BANK_TEXT.notLink, false]);
  input.value = `index.html?m=${TOKEN}`;
  key('Enter');
  assert.deepEqual([doc.getElementById('bank-status').textContent, row.hidden], [BANK_TEXT.added, true]);
  assert.equal(p.ctl.bank.list()[0].token, TOKEN);
  doc.getElementById('bank-paste').click();
  assert.equal(input.value, '', 'the field opens empty');
  key('Escape');
  assert.equal(row.hidden, true);
  assert.equal(leaked, 0, 'keys typed in the field stay there');
});
