import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { BRIDGE_GLOBAL } from '../../../web/src/foundation/platform/platform.js';
import { bootsPlayerSurface } from '../../../web/src/foundation/flavour.js';
import { runtimeProfile } from '../../../web/src/foundation/profile.js';

function page({ search = '', desktop = false, flavour } = {}) {
  const dom = new JSDOM('<!doctype html><body></body>', { url: `http://example.org/index.html${search}` });
  if (desktop) dom.window[BRIDGE_GLOBAL] = { invoke: async () => null, flavour };
  return { window: dom.window };
}

// [page options, boots the Player surface]: the flavour in the desktop window, the profile in a browser.
for (const [options, expected] of [
  [{}, false],
  [{ search: '?profile=player' }, true],
  [{ search: '?profile=web-demo' }, false],
  [{ desktop: true }, false],
  [{ desktop: true, flavour: 'player' }, true],
  [{ desktop: true, flavour: 'player', search: '?profile=full' }, true],
  // A Studio window the address reduces to the player profile keeps the complete instrument.
  [{ desktop: true, flavour: 'studio', search: '?profile=player' }, false],
]) {
  test(`the Player surface: ${JSON.stringify(options)} → ${expected}`, () => {
    const runtime = page(options);
    assert.equal(bootsPlayerSurface(runtimeProfile({ runtime }), runtime), expected);
  });
}
