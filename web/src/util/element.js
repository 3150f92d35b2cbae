// One element of the page's own markup: `className` as the class, other props as attributes
// (a prop left undefined or null is not written), and its text only ever as text.
export function el(doc, tag, props = {}, text) {
  const node = doc.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (v === undefined || v === null) continue;
    if (k === 'className') node.className = v;
    else node.setAttribute(k, v);
  }
  if (text !== undefined) node.textContent = text;
  return node;
}

// Writers compare before writing, so a refresh at frame rate touches nothing that did not change.
export function setText(node, text) {
  if (node && node.textContent !== text) node.textContent = text;
}

export function setLit(node, on) {
  if (node && node.classList.contains('active') !== Boolean(on)) node.classList.toggle('active', Boolean(on));
}
