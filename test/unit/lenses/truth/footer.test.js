import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { statusesFor, mountFooter } from '../../../../web/src/lenses/truth/footer.js';

test('statusesFor by lens id and CYMATICS mode', () => {
  const cases = [
    ['L·06', undefined, []], ['L·04', 'LIVE', ['MEASURED', 'MODELED']], ['L·04', 'NOPE', ['MODELED']],
    ['L·04', undefined, ['MODELED']], ['L·01', 'LIVE', ['COMPOSED', 'TRADITION', 'MEASURED']],
    ['L·99', undefined, []], [undefined, undefined, []], ['constructor', undefined, []],
  ];
  for (const [id, mode, want] of cases) assert.deepEqual(statusesFor(id, mode), want, `${id} ${mode}`);
});

test('the footer shows chips with separators, and hides for MAGNETIC', () => {
  const { document } = new JSDOM('<div id="f"></div>').window;
  const frame = document.getElementById('f');
  const footer = mountFooter(frame);
  assert.equal(footer.el.getAttribute('aria-label'), 'truth status');
  footer.set('L·01');
  assert.equal(footer.el.hidden, false);
  const parts = [...footer.el.children].map((c) => [c.className, c.textContent]);
  assert.deepEqual(parts, [
    ['truth-chip truth-composed', 'COMPOSED'], ['truth-plus', '+'], ['truth-chip truth-tradition', 'TRADITION'],
    ['truth-plus', '+'], ['truth-chip truth-measured', 'MEASURED'],
  ]);
  footer.set('L·06');
  assert.equal(footer.el.hidden, true);
  assert.equal(footer.el.children.length, 0);
});

// The whole table, as the footer shows it: every lens's chips in order, each with its tag, its
// colour class and its caveat word for word.
const CAVEAT = {
  MEASURED: 'derived from mic, MIDI, camera, or sensor input',
  MODELED: 'a calculated representation — plate model, standing-wave estimate, ratios',
  TRADITION: 'an interpretation of a practitioner or historical correspondence, credited',
  COMPOSED: 'an artistic mapping authored by ULMA or a practitioner',
  FELT: 'reported by the participant, in their own words',
};
const LENS_TIERS = [
  ['L·01', ['COMPOSED', 'TRADITION', 'MEASURED']], ['L·02', ['MODELED']], ['L·03', ['MODELED']],
  ['L·04', ['MODELED']], ['L·05', ['MODELED']], ['L·06', []], ['L·07', ['COMPOSED', 'MEASURED']],
  ['L·08', ['COMPOSED']], ['L·09', ['MEASURED']], ['L·10', ['COMPOSED']], ['L·11', ['MODELED']],
  ['L·12', ['MODELED']], ['L·13', ['MEASURED', 'COMPOSED']],
];

test('every lens shows its own tiers in order, each chip with its tag, colour and caveat', () => {
  const { document } = new JSDOM('<div id="f"></div>').window;
  const footer = mountFooter(document.getElementById('f'));
  for (const [id, tiers] of LENS_TIERS) {
    footer.set(id);
    assert.equal(footer.el.hidden, tiers.length === 0, `${id} hidden`);
    const chips = [...footer.el.querySelectorAll('.truth-chip')].map((c) => [c.textContent, c.className, c.title]);
    assert.deepEqual(chips, tiers.map((t) => [t, `truth-chip truth-${t.toLowerCase()}`, CAVEAT[t]]), id);
    assert.equal(footer.el.querySelectorAll('.truth-plus').length, Math.max(0, tiers.length - 1), `${id} separators`);
  }
});

test('CYMATICS by mode: REFERENCE, LIVE and COMPARE', () => {
  const modes = [['REFERENCE', ['MODELED']], ['LIVE', ['MEASURED', 'MODELED']], ['COMPARE', ['MEASURED', 'MODELED']]];
  for (const [mode, want] of modes) assert.deepEqual(statusesFor('L·04', mode), want, mode);
  assert.deepEqual(statusesFor('L·05', 'LIVE'), ['MODELED'], 'a mode moves only CYMATICS');
});
