import test from 'node:test';
import assert from 'node:assert/strict';
import { navigationAction, isTextTarget, isBackChord, hasModifier } from '../../../../web/src/instrument/shell/keys.js';
import { initialView, switchView, stepFade, fading, FADE_SECONDS } from '../../../../web/src/instrument/shell/crossfade.js';

const press = (key, extra = {}) => ({ key, code: key === ' ' ? 'Space' : `Key${key}`, shiftKey: false, ...extra });

test('navigation keys: digits pick lenses, 6 is inert, 0 opens CYCLE', () => {
  const table = [
    ['1', { kind: 'lens', index: 0 }], ['4', { kind: 'lens', index: 3 }], ['5', { kind: 'lens', index: 4 }],
    ['6', null], ['7', { kind: 'lens', index: 6 }], ['9', { kind: 'lens', index: 8 }], ['0', { kind: 'lens', index: 9 }],
    [' ', { kind: 'engage' }], ['Escape', { kind: 'back' }], ['q', null],
    ['ArrowUp', { kind: 'carrier', delta: 0.5 }], ['ArrowDown', { kind: 'carrier', delta: -0.5 }],
  ];
  for (const [key, want] of table) assert.deepEqual(navigationAction(press(key)), want, `key ${key}`);
  assert.deepEqual(navigationAction(press('ArrowUp', { shiftKey: true })), { kind: 'octave', delta: 1 });
});

test('navigation keys in OBSERVE: only Space and Escape act', () => {
  for (const key of ['1', '4', '0', 'ArrowUp', 'ArrowDown']) assert.equal(navigationAction(press(key), { observe: true }), null, key);
  assert.deepEqual(navigationAction(press(' '), { observe: true }), { kind: 'engage' });
  assert.deepEqual(navigationAction(press('Escape'), { observe: true }), { kind: 'back' });
});

test('text targets, chords and the back chord', () => {
  for (const tagName of ['INPUT', 'textarea', 'SELECT']) assert.equal(isTextTarget({ tagName }), true, tagName);
  assert.equal(isTextTarget({ tagName: 'DIV', isContentEditable: true }), true);
  assert.equal(isTextTarget({ tagName: 'BUTTON' }), false);
  assert.equal(isTextTarget(null), false);
  assert.equal(isBackChord({ key: '[', metaKey: true }), true);
  assert.equal(isBackChord({ key: '[' }), false);
  assert.equal(hasModifier({ altKey: true }), true);
});

test('cross-fade: 0.9 s of capped steps; a second switch restarts from the lens showing', () => {
  let v = switchView(initialView(), 3);
  assert.deepEqual(v, { active: 3, previous: 0, fade: 0 });
  let t = 0;
  while (v.fade < 1) {
    v.fade = stepFade(v.fade, 0.05);
    t += 0.05;
  }
  assert.ok(Math.abs(t - FADE_SECONDS) < 1e-9, `took ${t}`);
  assert.equal(fading(v), false);
  v = switchView(v, 1);
  v.fade = stepFade(v.fade, 0.3);
  v = switchView(v, 2);
  assert.deepEqual(v, { active: 2, previous: 1, fade: 0 }, 'the first outgoing lens is dropped at once');
  assert.equal(fading(v), true);
  assert.equal(stepFade(1, 0.05), 1);
});
