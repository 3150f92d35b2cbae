import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { JSDOM } from 'jsdom';
import { BRIDGE_GLOBAL } from '../../../web/src/foundation/platform/platform.js';
import { bootsPlayerSurface } from '../../../web/src/foundation/flavour.js';
import { runtimeProfile } from '../../../web/src/foundation/profile.js';

// The instrument page decides its surface in a classic script at the top of its body, before the
// modules load; it must agree with the module that decides it again.
const INDEX = fs.readFileSync(new URL('../../../web/index.html', import.meta.url), 'utf8');
const SURFACE_SCRIPT = /<body>[\s\S]*?<script>([\s\S]*?)<\/script>/.exec(INDEX)[1];

function page({ search = '', desktop = false, flavour, stamped = false } = {}) {
  const head = stamped ? '<meta name="ulma-runtime-profile" content="web-demo">' : '';
  const dom = new JSDOM(`<!doctype html><head>${head}</head><body></body>`, { url: `http://example.org/index.html${search}`, runScripts: 'outside-only' });
  if (desktop) dom.window[BRIDGE_GLOBAL] = { invoke: async () => null, flavour };
  return { window: dom.window };
}

// [page options, boots the Player surface]: the flavour in the desktop window, the profile in a browser.
for (const [options, expected] of [
  [{}, false],
  [{ search: '?profile=player' }, true],
  [{ search: '?profile=web-demo' }, false],
  [{ search: '?profile=Player' }, false],
  [{ search: '?profile=player', stamped: true }, false],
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

  test(`the page's first script decides it alike: ${JSON.stringify(options)}`, () => {
    const { window } = page(options);
    window.eval(SURFACE_SCRIPT);
    assert.equal(window.document.body.classList.contains('player'), expected);
  });
}
