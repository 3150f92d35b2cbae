import { test } from 'node:test';
import assert from 'node:assert/strict';
import { memoryStorage } from '../../support/fake-platform.js';
import {
  PATHWAY_KEY, normalizePathway, parsePathway, loadPreferredPathway, savePreferredPathway, resolvePathway,
  pathwayLink, isCataloguePath, isCreatePath,
} from '../../../web/src/foundation/pathway.js';

test('normalising and parsing', () => {
  assert.equal(parsePathway('?path=%20Guide%20'), 'guide');
  assert.equal(parsePathway('?path=elsewhere'), null);
  assert.equal(normalizePathway(' PLAY '), 'play');
  assert.equal(normalizePathway(null), null);
  assert.equal(normalizePathway({ toString: () => 'create' }), 'create');
  assert.equal(isCataloguePath('Guide'), true);
  assert.equal(isCataloguePath('create'), false);
  assert.equal(isCreatePath(' create'), true);
});

test('preference storage, including a refusing store', () => {
  const storage = memoryStorage();
  assert.equal(savePreferredPathway('nowhere', storage), null);
  assert.equal(storage.map.size, 0);
  assert.equal(savePreferredPathway(' Play', storage), 'play');
  assert.equal(storage.map.get(PATHWAY_KEY), 'play');
  assert.equal(loadPreferredPathway(storage), 'play');
  const refusing = memoryStorage({ refuse: true });
  assert.equal(savePreferredPathway('guide', refusing), 'guide');
  assert.equal(loadPreferredPathway(refusing), null);
});

test('resolvePathway', () => {
  const storage = memoryStorage();
  assert.deepEqual({ ...resolvePathway({ search: '?path=nope', storage }) }, { value: null, explicit: null, preferred: null, needsChoice: true });
  storage.setItem(PATHWAY_KEY, 'create');
  assert.deepEqual({ ...resolvePathway({ search: '', storage }) }, { value: 'create', explicit: null, preferred: 'create', needsChoice: false });
  const r = resolvePathway({ search: '?path=GUIDE', storage });
  assert.deepEqual({ ...r }, { value: 'guide', explicit: 'guide', preferred: 'create', needsChoice: false });
  assert.ok(Object.isFrozen(r));
});

// [href, pathway, page query, expected]
const LINKS = [
  ['library.html', 'play', '?profile=player&observe=performance&session=x', 'library.html?profile=player&observe=performance&path=play'],
  ['library.html?path=guide', 'nope', '?profile=player', 'library.html?profile=player'],
  ['library.html?a=1&path=guide&b=2', 'create', '', 'library.html?a=1&path=create&b=2'],
  ['https://ulma.example/library.html?profile=full', 'play', '?profile=player', 'https://ulma.example/library.html?profile=full&path=play'],
  ['/index.html#top', 'guide', '?observe=performance', 'index.html?observe=performance&path=guide#top'],
  ['index.html?profile=web-demo', ' PLAY ', '?profile=player', 'index.html?profile=web-demo&path=play'],
];

test('pathwayLink', () => {
  for (const [href, pathway, search, want] of LINKS) assert.equal(pathwayLink(href, pathway, { search }), want, href);
  assert.equal(pathwayLink('library.html', 'play', { search: '?profile=player', preserve: [] }), 'library.html?path=play');
});

test('pathwayLink never throws and always carries a valid pathway', async () => {
  const fc = (await import('fast-check')).default;
  assert.equal(pathwayLink('http://[bad/library.html', 'play', { search: '' }), 'http://[bad/library.html');
  assert.equal(pathwayLink('//[bad', 'play', { search: '' }), '//[bad');
  fc.assert(fc.property(fc.string(), fc.string(), fc.string(), (href, pathway, search) => {
    const out = pathwayLink(href, pathway, { search });
    assert.equal(typeof out, 'string');
  }), { numRuns: 2000, seed: 7 });
  fc.assert(fc.property(fc.webPath().filter((p) => !p.startsWith('//')), fc.constantFrom('play', 'guide', 'create'), (p, pathway) => {
    const out = pathwayLink(p, pathway, { search: '?profile=player' });
    assert.ok(!out.startsWith('//'), out);
    assert.equal(new URL(out, 'http://x/').searchParams.get('path'), pathway);
  }), { numRuns: 3000, seed: 7 });
  assert.equal(pathwayLink('/.///evil.example/x', 'play', { search: '' }), '/evil.example/x?path=play');
});
