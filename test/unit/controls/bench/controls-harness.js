// A bench on a jsdom page over the real engine objects (the audio engine on a fake context),
// with the field store listening to the bus as on the page, page storage that can fail, a
// fetch the test answers, and timers the test advances.
import { JSDOM } from 'jsdom';
import { AudioEngine } from '../../../../web/src/audio/audio.js';
import { BreathClock } from '../../../../web/src/composition/breath.js';
import { SuiteEngine } from '../../../../web/src/composition/suite-engine.js';
import { Arranger } from '../../../../web/src/composition/arranger.js';
import { FieldStore } from '../../../../web/src/foundation/field-store.js';
import { bus } from '../../../../web/src/foundation/event-bus.js';
import { buildControls } from '../../../../web/src/controls/bench/controls.js';
import { forgetManifest } from '../../../../web/src/controls/bench/field.js';
import { FakeAudioContext } from '../../../support/fake-audio-context.js';

export class MemoryStorage {
  constructor(entries = {}) { this.map = new Map(Object.entries(entries)); this.failReads = false; this.failWrites = false; }
  getItem(k) { if (this.failReads) throw new Error('denied'); return this.map.has(k) ? this.map.get(k) : null; }
  setItem(k, v) { if (this.failWrites) throw new Error('quota'); this.map.set(k, String(v)); }
  removeItem(k) { this.map.delete(k); }
}

function fakeTimers(win) {
  let now = 0;
  let next = 0;
  const jobs = new Map();
  win.setTimeout = (fn, ms) => { jobs.set(++next, { fn, at: now + ms, every: 0 }); return next; };
  win.setInterval = (fn, ms) => { jobs.set(++next, { fn, at: now + ms, every: ms }); return next; };
  win.clearTimeout = (id) => { jobs.delete(id); };
  win.clearInterval = (id) => { jobs.delete(id); };
  return {
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let due = null;
        for (const [id, job] of jobs) if (job.at <= end && (!due || job.at < due[1].at)) due = [id, job];
        if (!due) break;
        const [id, job] = due;
        now = job.at;
        if (job.every) job.at += job.every;
        else jobs.delete(id);
        job.fn();
      }
      now = end;
    },
    get pending() { return jobs.size; },
  };
}

export const settle = () => new Promise((resolve) => { setImmediate(resolve); });

export function benchHarness({ url = 'http://localhost/web/index.html?path=create', storage = new MemoryStorage(), fetcher, seanceCtl = null, input = null } = {}) {
  forgetManifest();
  const dom = new JSDOM('<!doctype html><body><div id="controls"></div></body>', { url });
  const win = dom.window;
  const timers = fakeTimers(win);
  const saved = { window: Object.getOwnPropertyDescriptor(globalThis, 'window'), localStorage: Object.getOwnPropertyDescriptor(globalThis, 'localStorage'), fetch: globalThis.fetch };
  Object.defineProperty(globalThis, 'window', { value: win, configurable: true, writable: true });
  let store = storage;
  Object.defineProperty(globalThis, 'localStorage', {
    configurable: true,
    get() {
      if (store === 'throws') throw new Error('storage is off');
      return store;
    },
  });
  const fetched = [];
  globalThis.fetch = async (u) => {
    fetched.push(String(u));
    if (!fetcher) throw new Error('offline');
    return fetcher(String(u));
  };
  const audio = new AudioEngine({ createContext: () => new FakeAudioContext(), warn: () => {} });
  const breath = new BreathClock();
  const suite = new SuiteEngine(audio);
  const arranger = new Arranger(audio, suite);
  const field = new FieldStore({ console: { warn() {}, error() {} } }).bindAudio(audio);
  const off = bus.subscribe('intent/param', (intent) => field.applyIntent(intent));
  const started = [];
  let carrierCalls = 0;
  const root = win.document.getElementById('controls');
  const h = {
    dom, win, doc: win.document, root, audio, breath, suite, arranger, field, timers, fetched, started,
    get carrierCalls() { return carrierCalls; },
    bench: null,
    input,
    build() {
      h.bench = buildControls(root, audio, breath, suite, arranger, seanceCtl, (x) => started.push(x), () => { carrierCalls += 1; }, h.input);
      return h.bench;
    },
    setStorage(s) { store = s; },
    section(key) { return root.querySelector(`[data-section="${key}"]`); },
    visible() {
      return [...root.querySelectorAll('.bench-section')].filter((s) => !s.hidden).map((s) => s.querySelector('.bench-title').textContent);
    },
    buttons(key) { return [...h.section(key).querySelectorAll('button')]; },
    button(key, text) {
      const b = h.buttons(key).find((x) => x.textContent === text);
      if (!b) throw new Error(`no button "${text}" in ${key}: ${h.buttons(key).map((x) => x.textContent).join(' | ')}`);
      return b;
    },
    lit(key) { return h.buttons(key).filter((b) => b.classList.contains('lit')).map((b) => b.textContent); },
    slider(key, label) {
      const row = [...h.section(key).querySelectorAll('.bench-slider')].find((r) => r.querySelector('.bench-slider-label').textContent === label);
      if (!row) throw new Error(`no slider ${label} in ${key}`);
      return {
        input: row.querySelector('input'),
        get text() { return row.querySelector('.bench-slider-value').textContent; },
        move(v) {
          const i = row.querySelector('input');
          i.value = String(v);
          i.dispatchEvent(new win.Event('input', { bubbles: true }));
        },
      };
    },
    close() {
      off();
      for (const key of ['window', 'localStorage']) {
        if (saved[key]) Object.defineProperty(globalThis, key, saved[key]);
        else delete globalThis[key];
      }
      globalThis.fetch = saved.fetch;
      win.close();
    },
  };
  return h;
}

export const manifestResponse = (layers) => ({ ok: true, json: async () => ({ layers }) });
