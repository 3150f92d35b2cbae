// A module's own style sheet, linked into the document once: the id says it is already there.
export function linkStyleSheet(doc, id, url) {
  if (!doc?.head || doc.getElementById(id)) return;
  const link = doc.createElement('link');
  link.id = id;
  link.rel = 'stylesheet';
  link.href = String(url);
  doc.head.appendChild(link);
}
