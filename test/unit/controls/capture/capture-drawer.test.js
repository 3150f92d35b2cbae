// The CAPTURE drawer over a stand-in engine: the freeze words and laws, TAPE's refusals and its
// empty take, the held CLEAR ALL and the footswitch keys.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { mountCapture } from '../../../../web/src/instrument/keeping/capture.js';
import { freezeLabel, layerCountText, modeText, tapePitchText } from '../../../../web/src/controls/capture/capture-drawer.js';

function engine() {
  return {
    nodes: null, engaged: false, taping: false, tapeFree: true, buffer: null,
    looperCount: 0, looperRecording: false, freezeArmed: false, freezePendingStop: false,
    freezeMode: 'free', freezeMonitor: 'over', freezeRoom: 'include', freezeLevel: 1, freezeTapeSemitones: 0, freezeTapeRate: 1, freezeCycleBars: null,
    arms: [], cleared: 0,
    tapeOwner: null,
    startTape(owner) { if (!this.tapeFree) return false; this.taping = true; this.tapeOwner = owner; return true; },
    async endTape() { this.taping = false; this.tapeOwner = null; return this.buffer; },
    looperArm(bar) { this.arms.push(bar ?? null); this.looperRecording = !this.looperRecording; if (!this.looperRecording) this.looperCount += 1; return this.looperCount; },
    looperUndo() { this.looperCount = Math.max(0, this.looperCount - 1); return this.looperCount; },
    looperClear() { this.cleared += 1; this.looperCount = 0; },
    setFreezeMode(m) { this.freezeMode = m; return m; },
    setFreezeMonitor(m) { this.freezeMonitor = m; return m; },
    setFreezeRoom(m) { this.freezeRoom = m; return m; },
    setFreezeTapeSemitones(n) { return this.freezeMode === 'lock' ? { ok: false, semitones: 0, reason: 'AVAILABLE IN FREE - LOCK HOLDS TIME' } : { ok: true, semitones: n, reason: null }; },
    setFreezeLevel(v) { this.freezeLevel = v; return v; },
    looperLayers() { return []; },
  };
}

function mount({ suite = { clockMode: 'breath', click: false, barLength: () => 2.4 }, render = {}, clock = { t: 0 } } = {}) {
  const dom = new JSDOM('<body><div id="capture-drawer"></div></body>', { url: 'http://localhost/' });
  const win = dom.window;
  const audio = engine();
  const status = [];
  const timers = [];
  const engaged = [];
  const delivered = [];
  const ctl = mountCapture({
    doc: win.document, win, root: win.document.getElementById('capture-drawer'), audio, suite,
    captureRecipe: () => ({ v: 2, voices: [] }),
    ensureEngaged: () => { engaged.push(true); audio.engaged = true; audio.nodes = {}; },
    status: { show: (...a) => status.push(a), showError: (e, f) => status.push(['error', f]) },
    platform: { isDesktop: () => false, deliver: async (bytes, name) => { delivered.push(name); return { name, renamed: false }; } },
    render, encodeWav: () => new Uint8Array(4), nowMs: () => clock.t,
    setTimer: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimer: (id) => { timers[id - 1].cancelled = true; },
  });
  const $ = (id) => win.document.getElementById(id);
  const key = (type, init) => win.dispatchEvent(new win.KeyboardEvent(type, { bubbles: true, ...init }));
  return { win, audio, status, timers, engaged, delivered, ctl, $, key };
}

test('the freeze words follow the looper', () => {
  const base = { freezeArmed: false, looperRecording: false, freezePendingStop: false, looperCount: 0 };
  const cases = [
    [{}, '◉ FREEZE'], [{ looperCount: 2 }, '◉ FREEZE +'], [{ freezeArmed: true, looperRecording: true }, '◷ ARMED'],
    [{ looperRecording: true }, '● CAPTURING'], [{ looperRecording: true, freezePendingStop: true }, '● CLOSING'],
  ];
  for (const [over, words] of cases) assert.equal(freezeLabel({ ...base, ...over }), words);
  assert.deepEqual([layerCountText(0), layerCountText(1), layerCountText(3)], ['', '1 LAYER HELD', '3 LAYERS HELD']);
  assert.deepEqual([modeText({ freezeMode: 'free' }), modeText({ freezeMode: 'lock', freezeCycleBars: null }), modeText({ freezeMode: 'lock', freezeCycleBars: 2 })], ['FREEZE · FREE', 'FREEZE · LOCK', 'FREEZE · LOCK 2B']);
  assert.deepEqual([tapePitchText({ freezeMode: 'free', freezeTapeSemitones: 3, freezeTapeRate: 2 ** 0.25 }), tapePitchText({ freezeMode: 'free', freezeTapeSemitones: 0, freezeTapeRate: 1 })], ['+3 ST / 1.19x', '0 ST / 1.00x']);
});

test('TAPE: at standby the field comes up; a busy head is refused; a take that caught nothing is EMPTY', async () => {
  const m = mount();
  await m.ctl.actions.tape(m.$('tape'));
  assert.equal(m.engaged.length, 1);
  assert.equal(m.$('tape').textContent, 'TAPING');
  assert.ok(m.$('tape').classList.contains('taping'));
  await m.ctl.actions.tape(m.$('tape'));
  assert.equal(m.$('tape').textContent, 'EMPTY');
  assert.equal(m.$('tape').classList.contains('taping'), false);
  assert.deepEqual(m.status.at(-1), ['NO TAPE WAS CAPTURED', 'info', 5000]);
  assert.equal(m.timers.at(-1).ms, 2600);
  m.timers.at(-1).fn();
  assert.equal(m.$('tape').textContent, 'TAPE');
  m.audio.tapeFree = false;
  await m.ctl.actions.tape(m.$('tape'));
  assert.deepEqual(m.status.at(-1), ['THE TAPE HEAD IS ALREADY IN USE', 'error']);
});

const take = (value) => ({ numberOfChannels: 2, length: 4, getChannelData: () => new Float32Array(4).fill(value) });

test('TAPE: one take at a time, filed by whoever started it; silence is no success; the cap files it', async () => {
  const CASES = [
    // [label, engine before the press, presses, the last status line, files]
    ['after the field played, at standby', { nodes: {}, engaged: false, buffer: take(0.2) }, 2, /^SAVED · rararevi-take-/, 1],
    ['the bench records', { taping: true, tapeOwner: 'bench', engaged: true, nodes: {} }, 1, /^THE TAPE HEAD IS ALREADY IN USE · THE BENCH IS RECORDING A FIELD WAV — STOP WAV FIRST$/, 0],
    ['a silent take', { nodes: {}, engaged: true, buffer: take(0) }, 2, /^THE TAKE WAS SILENT · NOTHING FILED$/, 0],
  ];
  for (const [label, state, presses, line, files] of CASES) {
    const m = mount();
    Object.assign(m.audio, state);
    const engagedBefore = state.engaged;
    for (let i = 0; i < presses; i++) await m.ctl.actions.tape(m.$('tape'));
    assert.match(m.status.at(-1)[0], line, label);
    assert.equal(m.delivered.length, files, label);
    if (!engagedBefore) assert.equal(m.engaged.length, 1, `${label}: the field came up`);
    if (state.tapeOwner === 'bench') assert.equal(m.audio.taping, true, `${label}: the bench's take runs on`);
  }
  const m = mount();
  m.audio.buffer = take(0.1);
  await m.ctl.actions.tape(m.$('tape'));
  m.audio.onTapeFull('TAPE FULL AT 30 MIN · TAKE KEPT');
  for (let i = 0; i < 3; i++) await new Promise((r) => { setImmediate(r); });
  assert.match(m.status.at(-1)[0], /^TAPE FULL AT 30 MIN · TAKE KEPT · SAVED · rararevi-take-/);
  assert.equal(m.$('tape').textContent, 'FILED');
  m.timers.at(-1).fn();
  assert.equal(m.$('tape').textContent, 'TAPE');
});

test('SAVE and STEMS finishing together each keep their receipt on the line; a later print stands alone', async () => {
  const clock = { t: 1000 };
  let finishMix;
  const render = { renderMix: () => new Promise((r) => { finishMix = r; }), stemsArchive: async () => new Uint8Array(4) };
  const m = mount({ render, clock });
  const btn = () => m.win.document.createElement('button');
  const mix = m.ctl.actions.saveMix(btn());
  await m.ctl.actions.saveStems(btn());
  const stems = m.status.at(-1);
  assert.match(stems[0], /^FILED · rararevi-stems-/);
  clock.t += 900;
  finishMix({});
  await mix;
  const both = m.status.at(-1);
  assert.match(both[0], /^FILED · rararevi-/);
  assert.notEqual(both[0], stems[0]);
  assert.deepEqual(both[3], { detail: stems[0] }, 'the STEMS receipt stays under the SAVE one');
  clock.t += 10000;
  await m.ctl.actions.saveStems(btn());
  assert.equal(m.status.at(-1).length, 2, 'alone once the earlier receipt has gone');
});

test('a freeze take closed at its limit is named on the status line, once', () => {
  const m = mount();
  m.audio.looperNotice = 'FREEZE TAKE HELD AT THE 5 MIN LIMIT';
  m.audio.onLooperChange();
  m.audio.onLooperChange();
  assert.deepEqual(m.status.filter((s) => s[0] === 'FREEZE TAKE HELD AT THE 5 MIN LIMIT').length, 1);
});

test('LOCKED CYCLE without a pulse explains itself; with the click on it locks and arms on the bar', () => {
  const suite = { clockMode: 'breath', click: false, barLength: () => 2.4 };
  const m = mount({ suite });
  assert.ok(m.$('freeze-lock').classList.contains('unavailable'));
  assert.equal(m.ctl.setFreezeMode('lock'), 'free');
  assert.deepEqual(m.status.at(-1), ['LOCK NEEDS A PULSE — SET PULSE TO CLOCKED, OR TURN THE CLICK ON', 'info', 5000]);
  suite.click = true;
  m.ctl.refreshLoopUi();
  assert.equal(m.$('freeze-lock').classList.contains('unavailable'), false);
  assert.equal(m.ctl.setFreezeMode('lock'), 'lock');
  m.ctl.freezeArm();
  assert.deepEqual(m.audio.arms, [2.4]);
  assert.equal(m.$('freeze-tape-pitch').disabled, true);
  assert.equal(m.$('freeze-tape-pitch-v').textContent, 'AVAILABLE IN FREE - LOCK HOLDS TIME');
  m.ctl.setFreezeTapePitch(3);
  assert.deepEqual(m.status.at(-1), ['AVAILABLE IN FREE - LOCK HOLDS TIME', 'info', 3200]);
});

test('CLEAR ALL is held: released early it cancels, held 900 ms it clears; W arms once however long it is held', () => {
  const m = mount();
  m.key('keydown', { key: 'w' });
  m.key('keydown', { key: 'w', repeat: true });
  assert.equal(m.audio.arms.length, 1);
  m.key('keydown', { key: 'w' });
  assert.equal(m.audio.looperCount, 1);
  assert.equal(m.$('loop-count').textContent, '1 LAYER HELD');
  assert.equal(m.$('freeze-state-v').textContent, '1 FROZEN');
  m.key('keydown', { key: 'X', shiftKey: true });
  assert.ok(m.$('loop-clear').classList.contains('holding'));
  assert.deepEqual(m.status.at(-1), ['HOLD TO CLEAR ALL LAYERS…', 'info', 1300]);
  m.key('keyup', { key: 'X', shiftKey: true });
  assert.deepEqual(m.status.at(-1), ['CLEAR CANCELLED', 'info', 1400]);
  assert.equal(m.audio.cleared, 0);
  m.key('keydown', { key: 'X', shiftKey: true });
  const hold = m.timers.at(-1);
  assert.equal(hold.ms, 900);
  hold.fn();
  assert.equal(m.audio.cleared, 1);
  assert.deepEqual(m.status.at(-1), ['ALL LAYERS CLEARED', 'ok', 2200]);
  assert.equal(m.$('loop-clear').disabled, true);
  m.key('keydown', { key: 'X', shiftKey: true });
  assert.deepEqual(m.status.at(-1), ['ALL LAYERS CLEARED', 'ok', 2200], 'nothing to clear: no hold');
});
