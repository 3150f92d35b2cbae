import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { createStatusLine } from '../../../web/src/instrument/shell/status-line.js';
import { storedRailWidth, storedLensRailWidth, mountRails, mountDepth, DEPTH_KEY, LENS_RAIL_KEY } from '../../../web/src/instrument/shell/rails.js';
import { restoreAutosave, createAutosave, AUTOSAVE_KEY } from '../../../web/src/instrument/keeping/autosave.js';

function memoryStorage(init = {}) {
  const m = new Map(Object.entries(init));
  const writes = [];
  return {
    writes,
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { writes.push([k, v]); m.set(k, String(v)); },
    removeItem: (k) => m.delete(k),
  };
}

function fakeTimers() {
  const timers = new Map();
  let next = 1;
  return {
    timers,
    setTimer: (fn, ms) => { timers.set(next, { fn, ms }); return next++; },
    clearTimer: (id) => timers.delete(id),
    fire() { for (const [id, t] of [...timers]) { timers.delete(id); t.fn(); } },
  };
}

test('status line: message, detail, actions, hold and replacement', () => {
  const { document } = new JSDOM('<div id="s" hidden></div>').window;
  const el = document.getElementById('s');
  const clock = fakeTimers();
  const line = createStatusLine(el, clock);
  let clicked = 0;
  line.show('SAVED', 'ok', 6000, { detail: 'somewhere', actions: [{ label: 'VIEW', onClick: () => { clicked++; throw new Error('x'); } }, { label: 'STAY', dismiss: false }] });
  assert.equal(el.hidden, false);
  assert.equal(el.dataset.kind, 'ok');
  assert.equal(el.querySelector('.ds-detail').textContent, 'somewhere');
  assert.equal([...clock.timers.values()][0].ms, 6000);
  el.querySelectorAll('.ds-action')[1].click();
  assert.equal(el.hidden, false, 'an action with dismiss false leaves the line');
  el.querySelector('.ds-action').click();
  assert.equal(clicked, 1);
  assert.equal(el.hidden, true, 'a failing action still hides the line');
  line.show('<b>one</b>', undefined, 0);
  assert.equal(el.textContent, '<b>one</b>', 'text, never markup');
  assert.equal(clock.timers.size, 0, 'hold 0 stays');
  line.show('two');
  line.show('three', 'info', undefined, { label: 'GO', onClick() {} });
  assert.equal(clock.timers.size, 1, 'one timer at a time');
  assert.equal([...clock.timers.values()][0].ms, 4200);
  line.showError({ code: 'io', message: '' }, 'The file could not be shown in its folder.');
  assert.equal(el.firstChild.textContent, 'The file could not be shown in its folder.');
  assert.equal(el.dataset.kind, 'error');
  assert.equal([...clock.timers.values()][0].ms, 7000);
  clock.fire();
  assert.equal(el.hidden, true);
  assert.doesNotThrow(() => createStatusLine(null).show('nothing'));
});

test('stored rail widths', () => {
  const rail = [[null, null], ['', null], ['700', null], ['300', 300], ['219', null], ['640', 640], ['abc', null]];
  for (const [raw, want] of rail) assert.equal(storedRailWidth(raw), want, `rail ${raw}`);
  const lens = [[null, 168], ['', 168], ['700', 360], ['abc', 168], ['100', 128], ['200', 200]];
  for (const [raw, want] of lens) assert.equal(storedLensRailWidth(raw), want, `lens rail ${raw}`);
});

test('lens grip: arrows step 16 px within bounds, double-click restores 168', () => {
  const { window } = new JSDOM('<div id="lens-rail"></div><div id="lens-grip" tabindex="0"></div>');
  const storage = memoryStorage({ [LENS_RAIL_KEY]: '136' });
  let resized = 0;
  mountRails(window.document, { storage, resize: () => resized++ });
  const grip = window.document.getElementById('lens-grip');
  const rail = window.document.getElementById('lens-rail');
  const key = (k) => grip.dispatchEvent(new window.KeyboardEvent('keydown', { key: k, bubbles: true }));
  key('ArrowLeft');
  assert.equal(rail.style.flexBasis, '128px');
  // At the limit a press changes nothing, so it stores and relays nothing.
  const before = { resized, writes: storage.writes.length };
  key('ArrowLeft');
  assert.equal(rail.style.flexBasis, '128px');
  assert.deepEqual({ resized, writes: storage.writes.length }, before);
  key('ArrowRight');
  assert.equal(rail.style.flexBasis, '144px');
  assert.deepEqual(['aria-valuenow', 'aria-valuemin', 'aria-valuemax'].map((a) => grip.getAttribute(a)), ['144', '128', '360']);
  grip.dispatchEvent(new window.MouseEvent('dblclick', { bubbles: true }));
  assert.equal(rail.style.flexBasis, '', 'the default width is the style sheet\'s');
  assert.equal(grip.getAttribute('aria-valuenow'), '168');
  assert.equal(storage.getItem(LENS_RAIL_KEY), '168');
  assert.ok(resized >= 3);
});

test('workspace depth: restored at boot without storing, stored on change', () => {
  const { window } = new JSDOM('<aside id="control-rail"><div id="controls"></div></aside><div id="rail-grip"></div>');
  const doc = window.document;
  const storage = memoryStorage({ [DEPTH_KEY]: 'instrument' });
  const depth = mountDepth(doc, { storage, onChange: () => {} });
  assert.equal(doc.body.classList.contains('instrument'), true);
  assert.equal(depth.button.textContent, 'OPEN BENCH');
  assert.equal(doc.getElementById('control-rail').firstChild, depth.button);
  assert.equal(storage.writes.length, 0);
  depth.button.click();
  assert.equal(depth.button.textContent, 'INSTRUMENT');
  assert.equal(depth.button.title, 'Show only the controls nearest the active lens');
  assert.deepEqual(storage.writes, [[DEPTH_KEY, 'bench']]);
  const broken = { getItem() { throw new Error('no'); }, setItem() { throw new Error('no'); } };
  assert.doesNotThrow(() => mountDepth(new JSDOM('').window.document, { storage: broken, onChange: () => {} }).set(true));
});

test('autosave: a bad stored recipe is reported once and discarded', () => {
  for (const bad of ['{not json', '{"v":2}', '{"v":2,"voices":[1]}']) {
    const storage = memoryStorage({ [AUTOSAVE_KEY]: bad });
    const apply = (r) => { if (typeof r.voices[0] !== 'object') throw new TypeError('voice'); };
    const first = restoreAutosave(storage, apply);
    assert.equal(first.restored, false);
    assert.ok(first.error, bad);
    assert.equal(storage.getItem(AUTOSAVE_KEY), null, 'discarded');
    assert.deepEqual(restoreAutosave(storage, apply), { restored: false, error: null }, 'never recurs');
  }
  const storage = memoryStorage();
  const clock = fakeTimers();
  const saver = createAutosave(storage, () => ({ v: 2, voices: [] }), clock);
  saver.schedule();
  saver.schedule();
  assert.equal(clock.timers.size, 1);
  clock.fire();
  assert.equal(storage.getItem(AUTOSAVE_KEY), '{"v":2,"voices":[]}');
  let applied = null;
  assert.equal(restoreAutosave(storage, (r) => { applied = r; }).restored, true);
  assert.deepEqual(applied, { v: 2, voices: [] });
});
