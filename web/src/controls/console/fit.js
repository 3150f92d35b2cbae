// Fitting a readout: the fullest form that fits its box, degrading meaningfully instead of being
// cut with an ellipsis. The key is the enclosing cell's width, not the value's, so widening the
// window lets fuller forms come back; an unchanged key writes nothing and forces no layout.
const keys = new WeakMap();

const cellOf = (el) => (typeof el.closest === 'function' && el.closest('.spine-cell')) || el.parentElement || el;
const fits = (el) => el.scrollWidth <= el.clientWidth + 1;

export function fit(el, forms) {
  if (!el || !Array.isArray(forms) || forms.length === 0) return;
  const key = `${cellOf(el).clientWidth}|${forms.join(' ')}`;
  if (keys.get(el) === key) return;
  for (let i = 0; i < forms.length; i++) {
    if (el.textContent !== forms[i]) el.textContent = forms[i];
    if (i === forms.length - 1 || fits(el)) break;
  }
  keys.set(el, key);
}

/**
 * The TUNE value: the carrier always shows; the transpose part is hidden (never cut) while the
 * whole value overflows its box, and shows again once it fits.
 */
export function fitTranspose(value, part, text) {
  if (!value || !part) return;
  const carrier = value.firstElementChild ? value.firstElementChild.textContent : '';
  const key = `${cellOf(value).clientWidth}|${carrier}|${text}`;
  if (keys.get(part) === key) return;
  if (part.textContent !== text) part.textContent = text;
  part.hidden = false;
  if (!fits(value)) part.hidden = true;
  keys.set(part, key);
}
