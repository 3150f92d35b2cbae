// The bench's element kit. Every text goes in as text, never as markup.

export function makeKit(doc) {
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  };
  const button = (label, { title, cls, onClick } = {}) => {
    const b = el('button', cls ? `bench-btn ${cls}` : 'bench-btn', label);
    b.type = 'button';
    if (title) b.title = title;
    if (onClick) b.addEventListener('click', onClick);
    return b;
  };
  const lit = (b, on) => {
    b.classList.toggle('lit', Boolean(on));
    b.setAttribute('aria-pressed', on ? 'true' : 'false');
  };
  const grid = (cls, children = []) => {
    const g = el('div', cls ? `bench-grid ${cls}` : 'bench-grid');
    g.append(...children);
    return g;
  };
  // A labelled slider; `onInput(value)` gets the slider's number, `show(text)` writes the value.
  const slider = (label, { min, max, step = 1, value, onInput }) => {
    const row = el('label', 'bench-slider');
    const name = el('span', 'bench-slider-label', label);
    const input = el('input');
    input.type = 'range';
    input.min = String(min);
    input.max = String(max);
    input.step = String(step);
    input.value = String(value);
    input.setAttribute('aria-label', label);
    const out = el('span', 'bench-slider-value');
    row.append(name, input, out);
    if (onInput) input.addEventListener('input', () => onInput(Number(input.value)));
    return { row, input, show: (text) => { if (out.textContent !== text) out.textContent = text; } };
  };
  const label = (text) => el('div', 'bench-label', text);
  const note = (text) => el('p', 'bench-note', text);
  return { doc, el, button, lit, grid, slider, label, note };
}

/** Writes a text only when it changed (the tick runs every sixth frame). */
export function setText(node, text) {
  const t = String(text);
  if (node.textContent !== t) node.textContent = t;
}

/** Calls an engine operation that may answer a promise; a failure, now or later, is dropped. */
export function quietly(fn) {
  try {
    const p = fn();
    if (p && typeof p.then === 'function') return p.then(() => true, () => false);
  } catch { /* a refused operation leaves the control as it was */ }
  return Promise.resolve(false);
}
