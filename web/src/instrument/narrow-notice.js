// The public demo on a narrow screen: the field wants a desk.
export function showNarrowNotice(doc) {
  const notice = doc.createElement('div');
  notice.className = 'narrow-notice';
  notice.id = 'narrow-notice';
  const mark = doc.createElement('div');
  mark.className = 'narrow-notice-mark';
  mark.textContent = 'ULMA';
  const line = doc.createElement('p');
  line.textContent = 'The field wants a desk — ULMA is played with a keyboard, in a desktop browser. This screen can look, but it cannot comfortably play.';
  const look = doc.createElement('button');
  look.type = 'button';
  look.textContent = 'LOOK ANYWAY';
  look.addEventListener('click', () => notice.remove());
  notice.append(mark, line, look);
  doc.body.appendChild(notice);
}
