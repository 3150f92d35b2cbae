import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { mountPathwayThreshold } from '../../../web/src/foundation/pathway-threshold.js';

test('the threshold: hidden at first, three choices in order, open/close, choice reported', () => {
  const dom = new JSDOM('<body><main id="host"></main></body>');
  const doc = dom.window.document;
  const chosen = [];
  const t = mountPathwayThreshold(doc.getElementById('host'), { onChoose: (p) => chosen.push(p) });
  const el = doc.getElementById('pathway-threshold');
  assert.equal(t.element, el);
  assert.equal(el.hidden, true);
  assert.equal(el.getAttribute('role'), 'dialog');
  assert.equal(el.getAttribute('aria-labelledby'), 'pathway-threshold-title');
  assert.equal(el.querySelector('.pathway-eyebrow').textContent, 'WELCOME TO ULMA');
  assert.equal(doc.getElementById('pathway-threshold-title').textContent, 'What would you like to do?');
  const buttons = [...el.querySelectorAll('button.pathway-choice')];
  assert.deepEqual(buttons.map((b) => [b.dataset.path, b.querySelector('.pathway-choice-title').textContent, b.querySelector('.pathway-choice-description').textContent]), [
    ['play', 'PLAY A FIELD', 'Enter, choose and inhabit a field.'],
    ['guide', 'GUIDE A SESSION', 'Hold a field for a room or session.'],
    ['create', 'CREATE A FIELD', 'Shape, capture and transform fields.'],
  ]);
  assert.equal(el.querySelector('.pathway-principle').textContent, 'ONE COMPLETE ULMA · THE SAME ENGINE THROUGH EVERY ENTRANCE');
  t.open();
  assert.equal(el.hidden, false);
  assert.ok(doc.body.classList.contains('pathway-threshold-open'));
  assert.equal(doc.activeElement, buttons[0]);
  buttons[1].click();
  assert.deepEqual(chosen, ['guide']);
  assert.equal(el.hidden, false, 'closing is the caller\'s job');
  t.close();
  assert.equal(el.hidden, true);
  assert.equal(doc.body.classList.contains('pathway-threshold-open'), false);
});
