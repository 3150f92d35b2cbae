import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { webDemoActive, markWebDemo } from '../../../web/src/foundation/web-demo.js';

test('markWebDemo sets the download flag only under the web-demo profile', () => {
  for (const [search, meta, active] of [['?profile=web-demo', '', true], ['', '<meta name="ulma-runtime-profile" content="web-demo">', true], ['?profile=player', '', false], ['', '', false]]) {
    const { window } = new JSDOM(`<head>${meta}</head>`, { url: `https://ulma.example/index.html${search}` });
    const runtime = { window };
    assert.equal(webDemoActive(runtime), active);
    assert.equal(markWebDemo(runtime), active);
    assert.equal(window.__ULMA_WEB_DEMO__, active ? true : undefined);
  }
});
