// Drops a file made in the page from text, with a name and a media type, as a drag from outside would.
export const dropText = (page, { text, name, type }) => page.evaluate(({ text, name, type }) => {
  const dt = new DataTransfer();
  dt.items.add(new File([text], name, { type }));
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
}, { text, name, type });
