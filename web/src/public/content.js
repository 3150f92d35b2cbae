// Every text of the public pages' recurring blocks. Links come only from here.

const freezeDeep = (value) => {
  if (value && typeof value === 'object') {
    for (const v of Object.values(value)) freezeDeep(v);
    Object.freeze(value);
  }
  return value;
};

export const BRAND = freezeDeep({
  wordmark: 'ULMA',
  model: 'KV-07',
  parent: 'A VASK INSTRUMENT',
  index: 'FIELD INSTRUMENT · SERIES KV · UNIT 07',
});

export const NAV = freezeDeep([
  { href: '/facilitators', label: 'ROOMS' },
  { href: '/experience', label: 'EXPERIENCE' },
]);

export const PATHWAYS = freezeDeep({
  entries: [
    {
      number: '01', name: 'PLAY A FIELD', href: '/catalogue', action: 'OPEN THE CATALOGUE',
      line: 'Choose a composed field from the catalogue and let it hold the room.',
    },
    {
      number: '02', name: 'GUIDE A SESSION', href: '/facilitators', action: 'SEE HOW ROOMS WORK',
      line: 'Stage a field before people arrive, then engage it when the room is ready.',
      // On the rooms page itself the card leads on, into the guide pathway's catalogue.
      here: { href: '/catalogue?path=guide', action: 'STAGE A FIELD' },
    },
    {
      // A bare "/experience" takes the play pathway to the catalogue: creating asks for the
      // instrument itself.
      number: '03', name: 'CREATE A FIELD', href: '/experience?path=create', action: 'OPEN THE INSTRUMENT',
      line: 'Start from a carrier and shape the voices, the chamber and the breath yourself.',
    },
  ],
  closing: 'Every way in ends at the same instrument; nothing sounds until you engage it.',
  annotation: 'The browser instrument is a reduced public demo. The complete instrument runs on the desktop.',
});

export const METHOD = freezeDeep({
  heading: 'HOW THE FIELD IS MADE',
  motto: 'Tones are generated, never played back. The room is computed, not recorded. The field moves slowly. You can always hear what it is doing.',
  body: 'Three bank voices sit on one carrier and beat against each other. A filter, a soft clip, a breath gain and a synthetic chamber shape them; an echo and a limiter finish the signal. Suites of chords glide underneath when a field asks for them.',
  materials: 'The sampled materials, rooms and images are made by our own generators at build time.',
  ledger: [
    { term: 'CARRIER', value: '30 – 2000 Hz, one shared pitch' },
    { term: 'BEAT', value: 'binaural, monaural or isochronic' },
    { term: 'CHAMBER', value: 'synthetic impulses, five rooms' },
    { term: 'PRINT', value: 'one loop rendered offline to WAV' },
  ],
  closing: 'What a field is can be written down as a recipe, and the same recipe prints the same sound.',
});

export const PLATFORM = freezeDeep({
  heading: 'WHERE IT RUNS',
  rows: [
    { term: 'DESKTOP', status: 'Available', value: 'ULMA Studio, the complete instrument' },
    { term: 'LISTENING', status: 'Available', value: 'VASK Player for .ulma editions' },
    { term: 'BROWSER', status: 'Preview', value: 'the public demo, a reduced profile' },
  ],
});

export const COLLABORATIONS = freezeDeep({
  heading: 'COMMISSIONS',
  line: 'Rooms, installations and long-form fields are made on commission.',
  action: 'ENQUIRE',
  unavailable: 'Enquiries open shortly.',
});

export const FOOTER_LINKS = freezeDeep([
  { href: '/', label: 'ULMA' },
  { href: '/facilitators', label: 'ROOMS' },
  { href: '/experience', label: 'EXPERIENCE' },
]);

// Present for pages that may carry them; no page places them today.
export const AUDIO_STATEMENT = 'Sound starts only when you press ENGAGE. Keep the level low at first.';

export const DISCLAIMER = freezeDeep({
  heading: 'A NOTE ON CLAIMS',
  line: 'ULMA is a sound instrument. It makes no medical or therapeutic claim and is not a treatment for anything.',
});

export const MODEL_NOTE = freezeDeep({
  heading: 'KV-07',
  line: 'The seventh field instrument of the KV series: one carrier, three voices, a breath clock and a room.',
});

export const LISTENING = freezeDeep({
  heading: 'LISTENING ROOM',
  line: 'Four short excerpts mixed from the instrument’s own generated layers. One plays at a time.',
  excerpts: [
    { id: 'first-light', title: 'FIRST LIGHT', src: '/assets/listening/first-light' },
    { id: 'deep-water', title: 'DEEP WATER', src: '/assets/listening/deep-water' },
    { id: 'carina-drift', title: 'CARINA DRIFT', src: '/assets/listening/carina-drift' },
    { id: 'ice-night', title: 'ICE NIGHT', src: '/assets/listening/ice-night' },
  ],
  origin: 'synthesised · ULMA',
});
