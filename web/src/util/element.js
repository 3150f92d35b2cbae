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

// Writers compare before writing, so a refresh at frame rate touches nothing that did not change;
// a node holding one text node keeps it and changes its data (no node is replaced ten times a
// second). Answers whether the text changed.
export function setText(node, text) {
  if (!node) return false;
  const value = text === undefined || text === null ? '' : String(text);
  const only = node.firstChild;
  if (only && only === node.lastChild && only.nodeType === 3) {
    if (only.data === value) return false;
    only.data = value;
    return true;
  }
  if (node.textContent === value) return false;
  node.textContent = value;
  return true;
}

// A text the style sheet may cut (an ellipsis) with its whole in the tooltip; no title, no tooltip.
export function setTitledText(node, text, title) {
  if (!node) return;
  setText(node, text);
  if (title) {
    if (node.getAttribute('title') !== title) node.setAttribute('title', title);
  } else if (node.hasAttribute('title')) node.removeAttribute('title');
}

export function setLit(node, on) {
  if (node && node.classList.contains('active') !== Boolean(on)) node.classList.toggle('active', Boolean(on));
}
