// Silent branches out of the live pull. The platform renders every node that leads to the
// output, so a stack behind a gain of 0 still costs its oscillators in full. A branch is one
// connection `from → to` whose source side is heard only through the gain param `level`;
// once that param's last scheduled target is 0 and has settled far below hearing, the
// connection is taken out, and the schedule that raises the level again puts it back in the
// same call, before its ramp starts. Live contexts only: an offline print keeps its graph.
//
// The platform renders no param of a node it does not pull: a glide placed on a pitch inside
// a sleeping branch would start only when the branch is back, heard as a late sweep. So a
// schedule on any of the branch's `inner` params wakes it too and keeps it in until that
// glide has arrived.
//
// The clock is injected (the context's current time), so this runs without audio.

// Every time constant used on these levels is at most 0.8 s: 12 s is 15 of them, e^−15,
// below −130 dB. A longer approach to 0 waits 15 of its own.
export const SETTLE_SECONDS = 12;
const SETTLE_TAUS = 15;

export class IdleBranches {
  // clock() → seconds; warn(key, message) is told once about a connection that refused.
  constructor(clock, warn = () => {}) {
    this._clock = clock;
    this._warn = warn;
    this._branches = [];
    this._byParam = new Map();
  }

  // {name, from, to, level, inner}: the connection from → to sleeps while `level` is quiet
  // and nothing scheduled on the `inner` params (those behind the connection) still moves.
  add({ name, from, to, level, inner = [] }) {
    if (!from || !to || !level || this._byParam.has(level)) return;
    const branch = {
      name: String(name), from, to, level, asleep: false, pinned: false, last: null, held: false, movingUntil: -Infinity,
    };
    this._branches.push(branch);
    this._byParam.set(level, { branch, inner: false });
    for (const param of inner) if (param && !this._byParam.has(param)) this._byParam.set(param, { branch, inner: true });
  }

  // A schedule on `param` heading for `value` from (or, for a ramp, at) time `at`.
  // A non-zero level, or any move behind the connection, wakes the branch before the
  // schedule is placed.
  touch(param, value, at, tau = 0) {
    const entry = this._byParam.get(param);
    if (!entry) return;
    const { branch } = entry;
    if (entry.inner) {
      this._wake(branch);
      branch.movingUntil = Math.max(branch.movingUntil, at + SETTLE_TAUS * tau);
      return;
    }
    if (value !== 0) this._wake(branch);
    // The timeline's latest event decides where the param ends; an earlier one changes
    // only the way there. After a cancel the next schedule counts whatever its time.
    if (branch.held || !branch.last || at >= branch.last.at) {
      branch.last = { value, at, quietAt: at + Math.max(SETTLE_SECONDS, SETTLE_TAUS * tau) };
      branch.held = false;
    }
  }

  // A cancel drops an unknown tail of the level's timeline: not quiet until the next
  // schedule. Behind the connection it only stops a move.
  cancel(param, at) {
    const entry = this._byParam.get(param);
    if (!entry) return;
    if (entry.inner) this.touch(param, null, at, 0);
    else entry.branch.held = true;
  }

  quiet(branch, now = this._clock()) {
    if (branch.held || now < branch.movingUntil) return false;
    if (!branch.last) return branch.level.value === 0;
    return branch.last.value === 0 && now >= branch.last.quietAt;
  }

  // Once a frame: quiet branches leave the pull; a sleeping one that is no longer quiet
  // (its reconnection failed before) is tried again.
  tick() {
    const now = this._clock();
    for (const b of this._branches) {
      const quiet = this.quiet(b, now);
      if (quiet && !b.asleep && !b.pinned) this._sleep(b);
      else if (!quiet && b.asleep) this._wake(b);
    }
  }

  view() { return this._branches.map((b) => ({ name: b.name, asleep: b.asleep })); }

  _sleep(b) {
    try {
      b.from.disconnect(b.to);
      b.asleep = true;
    } catch (e) {
      // Whatever state the connection is in, it is not known to be cut: never try again.
      b.pinned = true;
      this._warn(`idle:${b.name}`, `kept the ${b.name} branch in the graph: ${e && e.message}`);
    }
  }

  _wake(b) {
    if (!b.asleep) return;
    try {
      b.from.connect(b.to);
      b.asleep = false;
    } catch (e) {
      this._warn(`idle:${b.name}`, `could not bring the ${b.name} branch back: ${e && e.message}`);
    }
  }
}
