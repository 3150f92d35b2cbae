// The last gate before an AudioParam: every scheduled value must be a finite number. A value
// that is not is dropped with one warning per label, so a bad number from any caller can
// neither throw inside the platform nor silence a bus.

export function toFinite(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

export class ParamGuard {
  constructor(warn) {
    this._warn = warn;
    // Told of every schedule before it is placed: {touch(param, value, at, tau), cancel(param, at)}.
    this.observer = null;
  }

  _touch(param, value, at, tau) {
    if (this.observer) this.observer.touch(param, value, at, tau);
  }

  _ok(label, ...values) {
    for (const v of values) {
      if (typeof v !== 'number' || !Number.isFinite(v)) {
        this._warn(`param:${label}`, `ignored a non-finite value for ${label}: ${String(v)}`);
        return false;
      }
    }
    return true;
  }

  // Exponential approach to value from time `at` with time constant tau.
  to(param, value, at, tau, label = 'param') {
    if (!param || !this._ok(label, value, at, tau)) return false;
    this._touch(param, value, at, tau);
    param.setTargetAtTime(value, at, Math.max(1e-4, tau));
    return true;
  }

  set(param, value, at, label = 'param') {
    if (!param || !this._ok(label, value, at)) return false;
    this._touch(param, value, at, 0);
    param.setValueAtTime(value, at);
    return true;
  }

  linear(param, value, at, label = 'param') {
    if (!param || !this._ok(label, value, at)) return false;
    this._touch(param, value, at, 0);
    param.linearRampToValueAtTime(value, at);
    return true;
  }

  exp(param, value, at, label = 'param') {
    if (!param || !this._ok(label, value, at) || value <= 0) return false;
    this._touch(param, value, at, 0);
    param.exponentialRampToValueAtTime(value, at);
    return true;
  }

  cancel(param, at) {
    if (!param || !Number.isFinite(at)) return false;
    if (this.observer) this.observer.cancel(param, at);
    param.cancelScheduledValues(at);
    return true;
  }
}
