// A keeping mount over jsdom with a fake bridge, manual timers and a recording status line.
import { JSDOM } from 'jsdom';
import { mountKeeping } from '../../../../web/src/instrument/keeping/keeping.js';
import { normaliseNativeError } from '../../../../web/src/foundation/platform/platform.js';
import { fakePlatform, memoryStorage } from '../../../support/fake-platform.js';

export const RECIPE = Object.freeze({ v: 2, lens: 3, voices: [{ on: true, freq: 136.1 }] });

export function sessionText(title, state = { v: 2, voices: [{ freq: 200 }] }) {
  return JSON.stringify({ format: 'ulma.session', version: 1, title, state });
}

export function manualTimers() {
  let clock = 0;
  let seq = 0;
  const pending = new Map();
  return {
    setTimer(fn, ms) { seq += 1; pending.set(seq, { fn, at: clock + ms }); return seq; },
    clearTimer(id) { pending.delete(id); },
    async advance(ms) {
      const end = clock + ms;
      for (;;) {
        const next = [...pending.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!next) break;
        pending.delete(next[0]);
        clock = next[1].at;
        next[1].fn();
        await settle();
      }
      clock = end;
    },
  };
}

export const settle = () => new Promise((r) => setTimeout(r, 0));

export function mount({
  desktop = true, answers = {}, files = {}, storage = memoryStorage(), launch = null, pathway = 'create',
  complete = true, apply = null, onOpened = undefined, savedFieldName = undefined, html = '<body><button id="bench-btn">A</button><input id="bench-range"><canvas id="aperture"></canvas></body>',
} = {}) {
  const dom = new JSDOM(html, { url: 'http://localhost/', pretendToBeVisual: true });
  const { window: win } = dom;
  const doc = win.document;
  const base = fakePlatform({ desktop, answers, files });
  const listeners = [];
  const revealed = [];
  const platform = {
    ...base,
    listenForOpenDocument(handler) { listeners.push(handler); return () => listeners.splice(listeners.indexOf(handler), 1); },
    async getLaunchDocument() { base.calls.push({ name: 'getLaunchDocument', args: [] }); const p = launch; launch = null; return p; },
    async revealInFileManager(path) {
      revealed.push(path);
      if (answers.reveal) throw answers.reveal;
      return null;
    },
  };
  const applied = [];
  const status = [];
  const statusLine = {
    show: (message, kind = 'info') => status.push([kind, message]),
    showError: (error, fallback) => status.push(['error', normaliseNativeError(error, fallback).message || fallback]),
  };
  const timers = manualTimers();
  let current = pathway;
  const unloadSteps = [];
  let clock = 1_700_000_000_000;
  const keeping = mountKeeping({
    doc, win,
    captureRecipe: () => JSON.parse(JSON.stringify(RECIPE)),
    applyRecipe: apply ?? (async (recipe) => { applied.push(recipe); }),
    statusLine,
    pathway: () => current,
    fieldName: () => 'FIELD',
    complete, onOpened, savedFieldName,
    lensActions: {
      stopLineIn: () => unloadSteps.push('line-in'),
      deactivateHandmade: () => { unloadSteps.push('handmade'); throw new Error('no camera'); },
      stopSensing: () => unloadSteps.push('sensing'),
    },
    aperture: doc.getElementById('aperture'),
    platform, storage, runtime: {},
    setTimer: timers.setTimer, clearTimer: timers.clearTimer,
    now: () => clock,
  });
  const $ = (id) => doc.getElementById(id);
  return {
    dom, win, doc, $, keeping, platform, storage, applied, status, timers, revealed, unloadSteps,
    emitOpen: (path) => listeners.forEach((h) => h(path)),
    listeners,
    setPathway(p) { current = p; keeping.refreshOffer(); },
    tick(ms = 1000) { clock += ms; },
    saves: () => base.calls.filter((c) => c.name === 'saveTextDocument').map((c) => c.args[0]),
    calls: (name) => base.calls.filter((c) => c.name === name),
  };
}
