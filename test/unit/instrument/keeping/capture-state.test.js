// The capture state driven without a page: whose take TAPE files and how, the printed receipts,
// FREEZE's laws, the held CLEAR ALL and the footswitch keys.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createCaptureState, footswitchAct, releasesClearHold, CAPTURE_TEXT, CLEAR_HOLD_MS } from '../../../../web/src/instrument/keeping/capture-state.js';

const take = (value) => ({ numberOfChannels: 2, length: 4, getChannelData: () => new Float32Array(4).fill(value) });

function engine(over = {}) {
  return {
    nodes: {}, engaged: true, taping: false, tapeOwner: null, buffer: take(0.2), headFree: true,
    looperCount: 0, looperRecording: false, looperNotice: null, freezeMode: 'free', arms: [], cleared: 0,
    startTape(owner) { if (!this.headFree) return false; this.taping = true; this.tapeOwner = owner; return true; },
    async endTape() { this.taping = false; this.tapeOwner = null; return this.buffer; },
    looperArm(bar) { this.arms.push(bar ?? null); this.looperCount += 1; return this.looperCount; },
    looperUndo() { this.looperCount = Math.max(0, this.looperCount - 1); return this.looperCount; },
    looperClear() { this.cleared += 1; this.looperCount = 0; },
    setFreezeMode(m) { this.freezeMode = m; return m; },
    setFreezeRoom(m) { this.freezeRoom = m; return m; },
    setFreezeTapeSemitones(n) { return this.freezeMode === 'lock' ? { ok: false, reason: 'HELD BY LOCK' } : { ok: true, semitones: n }; },
    ...over,
  };
}

// A TAPE button with nothing of a page: what the state made of it.
function face() {
  const f = { busy: false, text: 'TAPE', on: false };
  return Object.assign(f, {
    isBusy: () => f.busy, setBusy: (on) => { f.busy = on; }, label: (t) => { f.text = t; }, taping: (on) => { f.on = on; },
  });
}

function harness({ audio = engine(), desktop = false, deliver, suite = { clockMode: 'breath', click: false, barLength: () => 2.4 }, pageTape = () => null } = {}) {
  const shown = [];
  const timers = [];
  const heard = [];
  const revealed = [];
  const delivered = [];
  let t = 0;
  const state = createCaptureState({
    audio, suite,
    status: { show: (...a) => shown.push(a), showError: (error, fallback) => shown.push(['error', fallback, error.message]) },
    platform: {
      isDesktop: () => desktop,
      deliver: deliver ?? (async (bytes, name, type, dir) => { delivered.push([name, type, dir]); return desktop ? { path: `/u/${dir}/${name}`, name } : { name }; }),
      revealInFileManager: async (path) => { revealed.push(path); },
    },
    render: { renderMix: async () => take(0.1), stemsArchive: async () => new Uint8Array(8) },
    encodeWav: () => new Uint8Array(4), captureRecipe: () => ({ v: 2 }),
    ensureEngaged: () => { heard.push('engaged'); audio.engaged = true; },
    changed: () => heard.push('changed'),
    pageTape,
    setTimer: (fn, ms) => { timers.push({ fn, ms }); return timers.length; },
    clearTimer: (id) => { timers[id - 1].cancelled = true; },
    now: () => new Date(Date.UTC(2026, 0, 2, 3, 4, 5)), nowMs: () => t,
    on: { live: () => heard.push('live'), holding: (on) => heard.push(on ? 'holding' : 'let go') },
  });
  return { state, audio, shown, timers, heard, revealed, delivered, tick: (ms) => { t += ms; } };
}

test('TAPE on desktop: the field comes up, the take files into Recordings with SHOW IN FOLDER, and the button rests', async () => {
  const h = harness({ audio: engine({ engaged: false }), desktop: true });
  const btn = face();
  await h.state.tape(btn);
  assert.deepEqual([btn.text, btn.on, h.audio.tapeOwner], [CAPTURE_TEXT.taping, true, 'console']);
  assert.deepEqual(h.heard, ['engaged', 'changed']);
  const saved = await h.state.tape(btn);
  assert.deepEqual(h.delivered, [['rararevi-take-2026-01-02T03-04-05.wav', 'audio/wav', 'recordings']]);
  assert.equal(saved.path, '/u/recordings/rararevi-take-2026-01-02T03-04-05.wav');
  assert.deepEqual([btn.text, btn.on, btn.busy], [CAPTURE_TEXT.filed, false, true]);
  const [line, kind, ms, action] = h.shown.at(-1);
  assert.deepEqual([line, kind, ms, action.label], ['FILED · rararevi-take-2026-01-02T03-04-05.wav · RECORDINGS', 'ok', 10000, 'SHOW IN FOLDER']);
  await action.onClick();
  assert.deepEqual(h.revealed, [saved.path]);
  assert.equal(await h.state.tape(btn), null, 'a busy button is not heard');
  assert.equal(h.timers.at(-1).ms, 3200);
  h.timers.at(-1).fn();
  assert.deepEqual([btn.text, btn.busy], [CAPTURE_TEXT.tape, false]);
});

test('TAPE refuses a head someone else holds and says why a take filed nothing or failed', async () => {
  const REFUSED = [
    ['the bench records', { taping: true, tapeOwner: 'bench' }, `${CAPTURE_TEXT.headInUse}${CAPTURE_TEXT.benchTaking}`],
    ['another take runs', { taping: true, tapeOwner: 'looper' }, `${CAPTURE_TEXT.headInUse}${CAPTURE_TEXT.otherTaking}`],
    ['the head will not start', { headFree: false }, CAPTURE_TEXT.headInUse],
  ];
  for (const [label, over, words] of REFUSED) {
    const h = harness({ audio: engine(over) });
    const btn = face();
    await h.state.tape(btn);
    assert.deepEqual(h.shown, [[words, 'error']], label);
    assert.equal(btn.text, CAPTURE_TEXT.tape, label);
    assert.deepEqual(h.delivered, [], label);
  }

  const EMPTY = [['a silent take', take(0), CAPTURE_TEXT.silent], ['no take at all', null, CAPTURE_TEXT.noTape]];
  for (const [label, buffer, words] of EMPTY) {
    const h = harness({ audio: engine({ buffer }) });
    const btn = face();
    await h.state.tape(btn);
    await h.state.tape(btn);
    assert.deepEqual(h.shown, [[words, 'info', 5000]], label);
    assert.deepEqual([btn.text, h.delivered.length, h.timers.at(-1).ms], [CAPTURE_TEXT.empty, 0, 2600], label);
  }

  const h = harness({ deliver: async () => { throw new Error('disk full'); } });
  const btn = face();
  await h.state.tape(btn);
  assert.equal(await h.state.tape(btn), null);
  assert.equal(btn.text, CAPTURE_TEXT.failed);
  assert.deepEqual(h.shown.at(-1), ['error', CAPTURE_TEXT.tapeFailure, 'disk full']);
  h.timers.at(-1).fn();
  assert.deepEqual([btn.text, btn.busy], [CAPTURE_TEXT.tape, false], 'a failed take frees the button too');
});

test("the tape's cap files the console's take on the page's button, after its notice; an earlier hook still hears it", async () => {
  const earlier = [];
  const audio = engine({ onTapeFull: (n) => earlier.push(n) });
  const page = face();
  const h = harness({ audio, pageTape: () => page });
  await h.state.tape(face());
  audio.onTapeFull('TAPE FULL AT 30 MIN · TAKE KEPT');
  for (let i = 0; i < 3; i++) await new Promise((r) => { setImmediate(r); });
  assert.match(h.shown.at(-1)[0], /^TAPE FULL AT 30 MIN · TAKE KEPT · SAVED · rararevi-take-.* → YOUR DOWNLOADS FOLDER$/);
  assert.equal(page.text, CAPTURE_TEXT.filed);
  assert.deepEqual(earlier, ['TAPE FULL AT 30 MIN · TAKE KEPT']);

  // Someone else's take at its cap is left to them.
  audio.taping = true;
  audio.tapeOwner = 'bench';
  audio.onTapeFull('FULL');
  assert.equal(h.delivered.length, 1);
  assert.deepEqual(earlier.at(-1), 'FULL');
});

test('printed loops and archives go to Exports; receipts still on screen stay under the newer one', async () => {
  const h = harness({ deliver: async (bytes, name, type, dir) => { h.delivered.push([name, type, dir]); return { name: name.replace('rararevi', 'taken'), renamed: true }; } });
  await h.state.printMix();
  h.tick(1000);
  await h.state.printStems();
  assert.deepEqual(h.delivered.map((d) => d.slice(1)), [['audio/wav', 'exports'], ['application/zip', 'exports']]);
  const mix = 'FILED AS taken-mix-2026-01-02T03-04-05.wav';
  assert.deepEqual(h.shown, [[mix, 'ok'], ['FILED AS taken-stems-2026-01-02T03-04-05.zip', 'ok', 4200, { detail: mix }]]);
  h.tick(5000);
  await h.state.printMix();
  assert.deepEqual(h.shown.at(-1), [mix, 'ok']);
});

test('FREEZE: LOCK needs a pulse and then arms on the bar; the limit notice is said once; the tape pitch refusal is said', () => {
  const suite = { clockMode: 'breath', click: false, barLength: () => 2.4 };
  const h = harness({ suite, audio: engine({ engaged: false }) });
  assert.equal(h.state.setFreezeMode('lock'), 'free');
  assert.deepEqual(h.shown.at(-1), [CAPTURE_TEXT.needsPulse, 'info', 5000]);
  h.state.freezeArm();
  assert.deepEqual(h.audio.arms, [null]);
  assert.deepEqual(h.heard, ['engaged', 'live', 'changed']);
  suite.clockMode = 'bpm';
  assert.equal(h.state.setFreezeMode('lock'), 'lock');
  h.state.freezeArm();
  assert.deepEqual(h.audio.arms, [null, 2.4]);
  h.state.setFreezeTapePitch(3);
  assert.deepEqual(h.shown.at(-1), ['HELD BY LOCK', 'info', 3200]);

  h.audio.looperNotice = 'FREEZE TAKE HELD AT THE 5 MIN LIMIT';
  h.audio.onLooperChange();
  h.state.freezeUndo();
  assert.equal(h.shown.filter((s) => s[0] === h.audio.looperNotice).length, 1);
  h.heard.length = 0;
  h.state.setFreezeRoom('exclude');
  assert.deepEqual(h.heard, ['live'], 'the room redraws the drawer only');
});

test('CLEAR ALL is held: let go early it cancels, held it clears; with nothing to clear there is no hold', () => {
  const h = harness({ audio: engine({ looperCount: 2 }) });
  assert.equal(h.state.clearHoldCancel(), false);
  assert.equal(h.state.clearHoldStart(), true);
  assert.equal(h.state.clearHoldStart(), false, 'one hold at a time');
  assert.equal(h.state.holding, true);
  assert.equal(h.state.clearHoldCancel(), true);
  assert.equal(h.timers[0].cancelled, true);
  assert.deepEqual(h.shown.map((s) => s[0]), [CAPTURE_TEXT.holding, CAPTURE_TEXT.cancelled]);
  h.state.runFootswitch('clear-hold');
  assert.equal(h.timers.at(-1).ms, CLEAR_HOLD_MS);
  h.timers.at(-1).fn();
  assert.deepEqual([h.audio.cleared, h.audio.looperCount, h.state.holding], [1, 0, false]);
  assert.deepEqual(h.shown.at(-1), [CAPTURE_TEXT.cleared, 'ok', 2200]);
  assert.deepEqual(h.heard.filter((e) => e === 'holding' || e === 'let go'), ['holding', 'let go', 'holding', 'let go']);
  assert.equal(h.state.clearHoldStart(), false);
});

test('the footswitch keys: W arms, X undoes, Shift+X holds; repeats, chords and typing are left alone', () => {
  const CASES = [
    [{ key: 'w' }, false, 'arm'], [{ key: 'W', shiftKey: true }, false, null], [{ key: 'x' }, false, 'undo'],
    [{ key: 'X', shiftKey: true }, false, 'clear-hold'], [{ key: 'w', repeat: true }, false, null],
    [{ key: 'x', ctrlKey: true }, false, null], [{ key: 'w', metaKey: true }, false, null], [{ key: 'x', altKey: true }, false, null],
    [{ key: 'w', defaultPrevented: true }, false, null], [{ key: 'w' }, true, null], [{ key: 'q' }, false, null],
  ];
  for (const [e, inText, act] of CASES) assert.equal(footswitchAct(e, inText), act, JSON.stringify(e));
  assert.deepEqual([{ key: 'X' }, { key: 'Shift' }, { key: 'w' }].map(releasesClearHold), [true, true, false]);
});
