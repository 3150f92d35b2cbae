// One element of the page's own markup: `className` as the class, other props as attributes,
// and its text only ever as text.
export function el(doc, tag, props = {}, text) {
  const node = doc.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'className') node.className = v;
    else node.setAttribute(k, v);
  }
  if (text !== undefined) node.textContent = text;
  return node;
}
