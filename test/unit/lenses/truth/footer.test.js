import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { statusesFor, mountFooter, TRUTH } from '../../../../web/src/lenses/truth/footer.js';

test('statusesFor by lens id and CYMATICS mode', () => {
  const cases = [
    ['L·06', undefined, []], ['L·04', 'LIVE', ['MEASURED', 'MODELED']], ['L·04', 'NOPE', ['MODELED']],
    ['L·04', undefined, ['MODELED']], ['L·01', 'LIVE', ['COMPOSED', 'TRADITION', 'MEASURED']],
    ['L·99', undefined, []], [undefined, undefined, []], ['constructor', undefined, []],
  ];
  for (const [id, mode, want] of cases) assert.deepEqual(statusesFor(id, mode), want, `${id} ${mode}`);
});

test('the footer shows chips with separators, and hides for MAGNETIC', () => {
  const { document } = new JSDOM('<div id="f"></div>').window;
  const frame = document.getElementById('f');
  const footer = mountFooter(frame);
  assert.equal(footer.el.getAttribute('aria-label'), 'truth status');
  footer.set('L·01');
  assert.equal(footer.el.hidden, false);
  const parts = [...footer.el.children].map((c) => [c.className, c.textContent]);
  assert.deepEqual(parts, [
    ['truth-chip truth-composed', 'COMPOSED'], ['truth-plus', '+'], ['truth-chip truth-tradition', 'TRADITION'],
    ['truth-plus', '+'], ['truth-chip truth-measured', 'MEASURED'],
  ]);
  assert.equal(footer.el.children[0].title, TRUTH.COMPOSED.caveat);
  footer.set('L·06');
  assert.equal(footer.el.hidden, true);
  assert.equal(footer.el.children.length, 0);
});
