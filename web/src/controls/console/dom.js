// Small builders for the drawers' rows, all from text nodes. Writers compare before writing,
// so a refresh at frame rate touches nothing that did not change.
import { el } from '../../util/element.js';

export function button(doc, text, { title, onClick, cls } = {}) {
  const b = el(doc, 'button', { className: cls ? `sd-btn ${cls}` : 'sd-btn' }, text);
  b.type = 'button';
  if (title) b.title = title;
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

/** One drawer row: a key on the left, the controls on the right. */
export function row(doc, key, ...children) {
  const r = el(doc, 'div', { className: 'sd-row' });
  r.appendChild(el(doc, 'span', { className: 'sd-key' }, key));
  const body = el(doc, 'div', { className: 'sd-body' });
  for (const c of children) if (c) body.appendChild(c);
  r.appendChild(body);
  return r;
}

export function note(doc, text) {
  return el(doc, 'p', { className: 'sd-note' }, text);
}

export function value(doc, text = '') {
  return el(doc, 'span', { className: 'sd-value' }, text);
}

/** A range with its readout; `onInput` gets the number. */
export function slider(doc, { min, max, step = 1, label, onInput }) {
  const input = doc.createElement('input');
  input.type = 'range';
  input.className = 'sd-range';
  input.min = String(min);
  input.max = String(max);
  input.step = String(step);
  if (label) input.setAttribute('aria-label', label);
  if (onInput) input.addEventListener('input', () => onInput(Number(input.value)));
  const hold = (on) => () => { input.dataset.held = on ? '1' : ''; };
  input.addEventListener('pointerdown', hold(true));
  for (const type of ['pointerup', 'pointercancel', 'blur']) input.addEventListener(type, hold(false));
  return input;
}

/** A slider follows the engine unless the operator is holding it. */
export function setRange(input, v) {
  if (!input || input.dataset.held === '1') return;
  const s = String(v);
  if (input.value !== s) input.value = s;
}
