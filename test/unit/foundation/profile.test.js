import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { BRIDGE_GLOBAL } from '../../../web/src/foundation/platform/platform.js';
import { PLAYER_SETTLED_FLAG, buildFlavour } from '../../../web/src/foundation/flavour.js';
import {
  PROFILES, parseProfile, runtimeProfile, hasCapability, materialAllowedForProfile,
  sessionAllowedForProfile, instrumentsForProfile, applyProfileCapabilities,
} from '../../../web/src/foundation/profile.js';

function page({ search = '', meta = null, desktop = false, settled = false, flavour } = {}) {
  const html = meta ? `<meta name="ulma-runtime-profile" content="${meta}">` : '';
  const dom = new JSDOM(`<!doctype html><head>${html}</head><body></body>`, { url: `http://example.org/index.html${search}` });
  const win = dom.window;
  if (desktop) win[BRIDGE_GLOBAL] = { invoke: async () => null, flavour };
  if (settled) win[PLAYER_SETTLED_FLAG] = true;
  return { window: win };
}

// [where, page options, expected profile]
const RESOLUTION = [
  ['browser', {}, 'full'],
  ['browser', { search: '?profile=web-demo' }, 'web-demo'],
  ['browser', { meta: 'web-demo' }, 'web-demo'],
  ['browser', { meta: 'web-demo', search: '?profile=full' }, 'web-demo'],
  ['browser', { meta: 'web-demo', search: '?profile=player' }, 'web-demo'],
  ['browser', { search: '?profile=player' }, 'player'],
  ['browser', { search: '?profile=Player' }, 'full'],
  ['browser', { search: '?profile=%E0%A4%A' }, 'full'],
  ['browser', { meta: 'player' }, 'full'],
  ['desktop', { desktop: true }, 'full'],
  ['desktop', { desktop: true, search: '?profile=web-demo' }, 'full'],
  ['desktop', { desktop: true, search: '?profile=player' }, 'player'],
  ['desktop', { desktop: true, meta: 'web-demo' }, 'full'],
  ['desktop player flavour, settled', { desktop: true, settled: true, search: '?profile=full' }, 'player'],
  ['desktop player flavour, catalogue page', { desktop: true, flavour: 'player' }, 'full'],
];

test('profile resolution table', () => {
  for (const [where, options, want] of RESOLUTION) {
    assert.equal(runtimeProfile({ runtime: page(options) }).id, want, `${where} ${JSON.stringify(options)}`);
  }
  assert.equal(runtimeProfile({ runtime: page({ search: '?profile=player' }), search: '' }).id, 'full');
});

test('parseProfile accepts exact values only', () => {
  const cases = [['?profile=full', 'full'], ['profile=web-demo', 'web-demo'], ['?profile=', null], ['', null], [undefined, null], ['?profile=FULL', null]];
  for (const [search, want] of cases) assert.equal(parseProfile(search), want, String(search));
});

test('build flavour: null in a browser, the shell\'s word on the desktop, studio by default', () => {
  assert.equal(buildFlavour(page()), null);
  assert.equal(buildFlavour(page({ desktop: true })), 'studio');
  assert.equal(buildFlavour(page({ desktop: true, flavour: 'player' })), 'player');
  assert.equal(buildFlavour(page({ desktop: true, flavour: 'bogus' })), 'studio');
});

test('capabilities and allowlists', () => {
  const full = PROFILES.full;
  const demo = PROFILES['web-demo'];
  const player = PROFILES.player;
  assert.ok(Object.isFrozen(full) && Object.isFrozen(full.capabilities));
  assert.equal(hasCapability('stemsExport', { profile: full }), true);
  assert.equal(hasCapability('stemsExport', { profile: player }), false);
  assert.equal(hasCapability('documentRead', { profile: player }), true);
  assert.equal(hasCapability('fileAssociations', { profile: demo }), false);
  assert.equal(hasCapability('toString', { profile: full }), false);
  assert.equal(materialAllowedForProfile('dawn-chorus', { profile: demo }), true);
  assert.equal(materialAllowedForProfile('rain-roof', { profile: demo }), false);
  assert.equal(materialAllowedForProfile('rain-roof', { profile: player }), true);
  const ok = { id: 'cf-aube', config: { ambience: [{ id: 'dawn-chorus' }] } };
  assert.equal(sessionAllowedForProfile(ok, { profile: demo }), true);
  assert.equal(sessionAllowedForProfile({ ...ok, config: { ambience: [{ id: 'dawn-chorus' }, { id: 'x' }] } }, { profile: demo }), false);
  assert.equal(sessionAllowedForProfile({ id: 'cf-other' }, { profile: demo }), false);
  assert.equal(sessionAllowedForProfile({ id: 'cf-other', config: { ambience: [{ id: 'x' }] } }, { profile: full }), true);
  const list = [{ id: 'sine' }, { id: 'prophet1' }, { id: 'square' }, { id: 'steinway' }];
  assert.deepEqual(instrumentsForProfile(list, { profile: demo }).map((i) => i.id), ['sine', 'square']);
  assert.equal(instrumentsForProfile(list, { profile: full }).length, 4);
});

test('applyProfileCapabilities hides and disables what the profile withholds', () => {
  const dom = new JSDOM(`<body>
    <button id="stems" data-capability="stemsExport">STEMS</button>
    <div id="read" data-capability="documentRead">read</div>
    <input id="odd" data-capability="noSuchThing">
    <a id="plain" href="#">plain</a></body>`);
  const doc = dom.window.document;
  for (const [id, want] of [['player', { stems: false, read: true }], ['full', { stems: true, read: true }], ['web-demo', { stems: false, read: false }]]) {
    const p = applyProfileCapabilities(doc, { profile: PROFILES[id] });
    assert.equal(p.id, id);
    assert.equal(doc.documentElement.getAttribute('data-profile'), id);
    const stems = doc.getElementById('stems');
    assert.equal(stems.hidden, !want.stems);
    assert.equal(stems.disabled, !want.stems);
    assert.equal(stems.getAttribute('aria-hidden'), want.stems ? 'false' : 'true');
    assert.equal(doc.getElementById('read').hidden, !want.read);
    assert.equal(doc.getElementById('odd').hidden, true);
    assert.equal(doc.getElementById('odd').disabled, true);
    assert.equal(doc.getElementById('plain').hasAttribute('aria-hidden'), false);
  }
  assert.equal(applyProfileCapabilities({}, { profile: PROFILES.player }).id, 'player');
});
