import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { breathTierClass } from '../../../web/src/pages/breath-cards.js';
import { ENTRANCE_GROUPS } from '../../../web/src/pages/entrance.js';
import { LENS_SLOTS, HIDDEN_LENS } from '../../../web/src/instrument/shell/lens-registry.js';
import { REPO_ROOT } from '../../support/static-server.js';

test('breath tiers: research in copper, experiential or advanced in iron, else plain', () => {
  const rows = [['research', 'tier-research'], ['research · advanced', 'tier-research'], ['tradition · experiential', 'tier-experiential'],
    ['advanced', 'tier-experiential'], ['practice', ''], [undefined, '']];
  for (const [tier, cls] of rows) assert.equal(breathTierClass(tier), cls, String(tier));
});

test('five intention groups, each naming three distinct lens doors that exist and are shown', () => {
  assert.equal(ENTRANCE_GROUPS.length, 5);
  assert.equal(new Set(ENTRANCE_GROUPS.map((g) => g.id)).size, 5);
  for (const g of ENTRANCE_GROUPS) {
    assert.ok(Object.isFrozen(g) && Object.isFrozen(g.doors), g.id);
    assert.ok(g.label && g.line, g.id);
    assert.equal(new Set(g.doors).size, g.doors.length, g.id);
    assert.ok(g.doors.length >= 3, g.id);
    assert.ok(g.doors.every((i) => Number.isInteger(i) && LENS_SLOTS[i] && i !== HIDDEN_LENS), g.id);
  }
});

// Every page's scripts and every module they can reach, followed through static and dynamic imports.
function reachableFromPages(webRoot) {
  const seen = new Set();
  const queue = [];
  const add = (file) => { if (!seen.has(file) && fs.existsSync(file)) { seen.add(file); queue.push(file); } };
  for (const name of fs.readdirSync(webRoot).filter((n) => n.endsWith('.html'))) {
    const html = fs.readFileSync(path.join(webRoot, name), 'utf8');
    for (const [, src] of html.matchAll(/<script[^>]*\bsrc="([^"]+)"/g)) add(path.resolve(webRoot, src));
    for (const [, spec] of html.matchAll(/\bimport\s*(?:[^'"()]*?from\s*)?\(?\s*['"]([^'"]+)['"]/g)) add(path.resolve(webRoot, spec));
  }
  while (queue.length) {
    const file = queue.shift();
    const text = fs.readFileSync(file, 'utf8');
    for (const [, spec] of text.matchAll(/\b(?:from|import)\s*\(?\s*['"](\.{1,2}\/[^'"]+)['"]/g)) add(path.resolve(path.dirname(file), spec));
  }
  return seen;
}

test('the kept pieces are present and imported by no page', () => {
  const webRoot = path.join(REPO_ROOT, 'web');
  const reached = reachableFromPages(webRoot);
  assert.ok(reached.has(path.join(webRoot, 'src/instrument/main.js')), 'the walk reaches the instrument page');
  assert.ok(reached.has(path.join(webRoot, 'src/lenses/field.js')), 'the walk follows nested imports');
  for (const kept of ['src/pages/entrance.js', 'src/public/field.js']) {
    assert.ok(fs.existsSync(path.join(webRoot, kept)), kept);
    assert.ok(!reached.has(path.join(webRoot, kept)), `${kept} is imported by a page`);
  }
});
