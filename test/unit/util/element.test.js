// The page's one element builder: what it writes as class, attributes and text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { el } from '../../../web/src/util/element.js';

const { document } = new JSDOM('').window;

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
