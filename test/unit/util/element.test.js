// The page's one element builder: what it writes as class, attributes and text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { el, setText } from '../../../web/src/util/element.js';

const { window } = new JSDOM('');
const { document } = window;

test('className is the class, other props are attributes, and a prop left undefined or null is not written', () => {
  const b = el(document, 'button', { className: 'sd-btn', type: 'button', 'aria-label': 'Save', title: undefined, id: null });
  assert.equal(b.outerHTML, '<button class="sd-btn" type="button" aria-label="Save"></button>');
});

test('text is set as text, never parsed as markup; no text leaves the element empty', () => {
  const p = el(document, 'p', {}, '<img src=x onerror=alert(1)>');
  assert.equal(p.childElementCount, 0);
  assert.equal(p.textContent, '<img src=x onerror=alert(1)>');
  assert.equal(el(document, 'span').textContent, '');
});

test('setText changes the one text node in place, writes nothing when the text is the same, and fills an empty or mixed node', async () => {
  const value = el(document, 'span', {}, 'STANDBY');
  const node = value.firstChild;
  const records = [];
  const observer = new window.MutationObserver((list) => records.push(...list.map((r) => r.type)));
  observer.observe(value, { childList: true, characterData: true, subtree: true });
  assert.equal(setText(value, 'IN 0.42'), true);
  assert.equal(setText(value, 'IN 0.42'), false);
  assert.equal(value.firstChild, node);
  assert.equal(node.data, 'IN 0.42');
  await new Promise((r) => setTimeout(r));
  assert.deepEqual(records, ['characterData']);
  observer.disconnect();
  // [starting content, text]: an empty node and one holding an element get the text as text.
  for (const [start, text] of [['', '0.000'], ['<b>x</b>y', '<i>'], ['a', 7]]) {
    const span = el(document, 'span');
    span.innerHTML = start;
    assert.equal(setText(span, text), true);
    assert.equal(span.textContent, String(text));
    assert.equal(span.childElementCount, 0);
  }
  assert.equal(setText(null, 'x'), false);
});
