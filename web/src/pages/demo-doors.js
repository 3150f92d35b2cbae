// The enter page's made rooms under a profile that does not carry them (the public demo): such
// a card says so and leads nowhere, instead of opening an empty instrument without a word.
import { runtimeProfile, sessionAllowedForProfile } from '../foundation/profile.js';

export const ROOM_NOT_CARRIED = 'NOT IN THE PUBLIC DEMO';

/** Closes every made-room card whose session the profile withholds; answers how many. */
export function closeWithheldRooms(doc, profile = runtimeProfile()) {
  let closed = 0;
  for (const card of doc.querySelectorAll('a.card.room[href]')) {
    const id = new URL(card.getAttribute('href'), doc.baseURI).searchParams.get('session');
    if (id && sessionAllowedForProfile({ id }, { profile })) continue;
    card.removeAttribute('href');
    card.setAttribute('aria-disabled', 'true');
    card.classList.add('withheld');
    const enter = card.querySelector('.enter');
    if (enter) enter.textContent = ROOM_NOT_CARRIED;
    closed++;
  }
  return closed;
}

if (typeof document !== 'undefined') closeWithheldRooms(document);
