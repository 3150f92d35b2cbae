// A fake MIDIAccess built on the platform's EventTarget, as the browser's inputs are: `send`
// plays bytes into an input, `connect` plugs in another one later, `unplug` takes one away
// (gone from the list, or kept there as "disconnected" as a browser may).
export class FakeInput extends EventTarget {
  constructor() { super(); this.state = 'connected'; }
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
  unplug(id, { keepListed = false } = {}) {
    const port = this.inputs.get(id);
    port.state = 'disconnected';
    if (!keepListed) this.inputs.delete(id);
    this.dispatchEvent(Object.assign(new Event('statechange'), { port }));
  }
}
