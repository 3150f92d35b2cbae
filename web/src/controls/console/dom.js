// Small builders for the drawers' rows, all from text nodes. Writers compare before writing,
// so a refresh at frame rate touches nothing that did not change.

export function node(doc, tag, cls, text) {
  const el = doc.createElement(tag);
  if (cls) el.className = cls;
  if (text !== undefined) el.textContent = text;
  return el;
}

export function button(doc, text, { title, onClick, cls } = {}) {
  const b = node(doc, 'button', cls ? `sd-btn ${cls}` : 'sd-btn', text);
  b.type = 'button';
  if (title) b.title = title;
  if (onClick) b.addEventListener('click', onClick);
  return b;
}

/** One drawer row: a key on the left, the controls on the right. */
export function row(doc, key, ...children) {
  const r = node(doc, 'div', 'sd-row');
  r.appendChild(node(doc, 'span', 'sd-key', key));
  const body = node(doc, 'div', 'sd-body');
  for (const c of children) if (c) body.appendChild(c);
  r.appendChild(body);
  return r;
}

export function note(doc, text) {
  return node(doc, 'p', 'sd-note', text);
}

export function value(doc, text = '') {
  return node(doc, 'span', 'sd-value', text);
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

export function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

export function setLit(el, on) {
  if (el && el.classList.contains('active') !== Boolean(on)) el.classList.toggle('active', Boolean(on));
}

/** A slider follows the engine unless the operator is holding it. */
export function setRange(input, v) {
  if (!input || input.dataset.held === '1') return;
  const s = String(v);
  if (input.value !== s) input.value = s;
}
