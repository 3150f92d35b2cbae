// The MIDI input: every connected Web MIDI input feeds note-on and note-off to the page.
// One listener function serves every input, attached with addEventListener, so a connection
// change that attaches "again" to all inputs never makes a note sound twice. The notes each
// input holds are remembered, so an input that goes away (unplugged) releases them.

const NOTE_ON = 0x90;
const NOTE_OFF = 0x80;

function platformAccess() {
  const nav = globalThis.navigator;
  if (!nav || typeof nav.requestMIDIAccess !== 'function') return null;
  return () => nav.requestMIDIAccess();
}

function inputsOf(access) {
  const list = [];
  try { access.inputs.forEach((input) => list.push(input)); } catch {}
  return list;
}

// A port the platform still lists after its device went away reads "disconnected".
const connected = (input) => !input || input.state !== 'disconnected';

// `requestAccess` stands in for navigator.requestMIDIAccess (tests pass a fake).
export async function initMidi(audio, { onNote, onNoteOn, onNoteOff, onState, onEngage, requestAccess = platformAccess() } = {}) {
  if (typeof requestAccess !== 'function') return { supported: false, access: null };
  let access;
  try {
    access = await requestAccess();
  } catch {
    return { supported: false, access: null };
  }
  if (!access || !access.inputs) return { supported: false, access: null };

  // input → Map of "channel:note" → {note, channel}, the notes it holds down.
  const held = new Map();
  const release = (note, channel) => {
    if (typeof onNoteOff === 'function') onNoteOff(note, channel);
    else audio.midiNoteOff(note);
  };

  const onMessage = (event) => {
    const data = event && event.data;
    if (!data || data.length < 3) return;
    const input = event.currentTarget || event.target || null;
    const command = data[0] & 0xf0;
    const channel = data[0] & 0x0f;
    const note = data[1];
    const velocity = data[2];
    const key = `${channel}:${note}`;
    if (command === NOTE_ON && velocity > 0) {
      if (!audio.engaged && typeof onEngage === 'function') onEngage();
      if (!audio.nodes) return; // no graph yet: the note is dropped
      const v = velocity / 127;
      if (typeof onNoteOn === 'function') onNoteOn(note, v, channel);
      else audio.midiNoteOn(note, v);
      if (!held.has(input)) held.set(input, new Map());
      held.get(input).set(key, { note, channel });
      if (typeof onNote === 'function') onNote(note, v);
    } else if (command === NOTE_OFF || command === NOTE_ON) {
      if (held.has(input)) held.get(input).delete(key);
      release(note, channel);
    }
  };

  // Releases what a vanished input held, unless another input still holds the same note.
  const releaseGone = (present) => {
    for (const [input, notes] of held) {
      if (present.includes(input)) continue;
      held.delete(input);
      for (const [key, { note, channel }] of notes) {
        if (![...held.values()].some((other) => other.has(key))) release(note, channel);
      }
    }
  };

  const attachAll = () => {
    const inputs = inputsOf(access).filter(connected);
    for (const input of inputs) input.addEventListener('midimessage', onMessage);
    releaseGone(inputs);
    if (typeof onState === 'function') onState(inputs.length);
  };
  attachAll();
  access.addEventListener('statechange', attachAll);
  return { supported: true, access };
}
