// A fake MIDIAccess built on the platform's EventTarget, as the browser's inputs are: `send`
// plays bytes into an input, `connect` plugs in another one later.
export class FakeInput extends EventTarget {
  send(bytes) { this.dispatchEvent(Object.assign(new Event('midimessage'), { data: Uint8Array.from(bytes) })); }
}

export class FakeAccess extends EventTarget {
  constructor(n) {
    super();
    this.inputs = new Map(Array.from({ length: n }, (_, i) => [`in${i}`, new FakeInput()]));
  }
  connect(id) {
    this.inputs.set(id, new FakeInput());
    this.dispatchEvent(new Event('statechange'));
  }
}
