import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { featureEnabled, mountFeatureLinks } from '../../../web/src/foundation/features.js';

test('feature flags with page overrides', () => {
  const cases = [[undefined, false], [{ mood: true }, true], [{ mood: 'yes' }, false], [{ mood: false }, false], [{ other: true }, false]];
  for (const [overrides, want] of cases) assert.equal(featureEnabled('mood', { __ULMA_FEATURES__: overrides }), want, JSON.stringify(overrides));
  assert.equal(featureEnabled('unknown', {}), false);
  assert.equal(featureEnabled('unknown', { __ULMA_FEATURES__: { unknown: true } }), true);
});

test('mountFeatureLinks shows and hides data-feature elements', () => {
  const dom = new JSDOM('<a id="mood" data-feature="mood" href="mood.html">MOOD</a>');
  const doc = dom.window.document;
  const link = doc.getElementById('mood');
  mountFeatureLinks(doc, { __ULMA_FEATURES__: { mood: 'true' } });
  assert.equal(link.hidden, true);
  assert.equal(link.getAttribute('aria-hidden'), 'true');
  mountFeatureLinks(doc, { __ULMA_FEATURES__: { mood: true } });
  assert.equal(link.hidden, false);
  assert.equal(link.getAttribute('aria-hidden'), 'false');
  mountFeatureLinks({}, {});
});
