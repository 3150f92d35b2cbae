import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';
import { renderBlocks, configureEnquiry, armHeroFallback, mottoLines, ENQUIRY_PENDING } from '../../../web/src/public/blocks.js';
import { markSvg, rosettePath } from '../../../web/src/public/mark.js';
import { glyphBars, ListeningRoom } from '../../../web/src/public/room.js';
import { REPO_ROOT } from '../../support/static-server.js';

const page = (body) => new JSDOM(`<!doctype html><body>${body}</body>`).window.document;

test('nav marks the current page only where an entry has the page as its href', () => {
  for (const [where, current] of [['/', []], ['/facilitators', ['/facilitators']], ['/create', []]]) {
    const doc = page('<div data-block="nav"></div>');
    renderBlocks(doc, { page: where });
    const marked = [...doc.querySelectorAll('a[aria-current="page"]')].map((a) => a.getAttribute('href'));
    assert.deepEqual(marked, current, where);
    assert.deepEqual([...doc.querySelectorAll('a')].map((a) => a.textContent), ['ROOMS', 'EXPERIENCE']);
  }
});

test('blocks render in place, unknown blocks stay as they are, and the wordmark is written', () => {
  const doc = page('<div data-block="pathways"></div><div data-block="nope"><i>kept</i></div><span data-wordmark></span><div data-block="footer"></div>');
  renderBlocks(doc);
  assert.deepEqual([...doc.querySelectorAll('.pathway')].map((a) => a.getAttribute('href')), ['/catalogue', '/facilitators', '/experience?path=create']);
  assert.ok([...doc.querySelectorAll('.pathway-action')].every((s) => s.textContent.endsWith(' →')));
  assert.equal(doc.querySelector('[data-block="nope"]').innerHTML, '<i>kept</i>');
  assert.equal(doc.querySelector('[data-wordmark]').textContent, 'ULMA');
  assert.equal(doc.querySelector('.footer-line').textContent, 'ULMA · KV-07');
  assert.equal(doc.querySelector('.footer-parent svg').getAttribute('width'), '16');
});

test('no pathway card links to the page it is on: on the rooms page GUIDE leads into the guide catalogue', () => {
  // [page, hrefs of the three cards]
  for (const [where, hrefs] of [
    ['/', ['/catalogue', '/facilitators', '/experience?path=create']],
    ['/facilitators', ['/catalogue', '/catalogue?path=guide', '/experience?path=create']],
  ]) {
    const doc = page('<div data-block="pathways"></div>');
    renderBlocks(doc, { page: where });
    const cards = [...doc.querySelectorAll('.pathway')];
    assert.deepEqual(cards.map((a) => a.getAttribute('href')), hrefs, where);
    assert.ok(cards.every((a) => a.getAttribute('href') !== where), where);
    assert.equal(cards[1].querySelector('.pathway-name').textContent, 'GUIDE A SESSION');
    assert.equal(cards[1].querySelector('.pathway-action').textContent, where === '/facilitators' ? 'STAGE A FIELD →' : 'SEE HOW ROOMS WORK →');
  }
});

test('a mark label from the page is an accessible name, never markup', () => {
  const hostile = '"><img src=x onerror=alert(1)>';
  const doc = page(`<span data-block="mark" data-size="40" data-label='${hostile}'></span>`);
  renderBlocks(doc);
  const svg = doc.querySelector('svg');
  assert.equal(svg.getAttribute('aria-label'), hostile);
  assert.equal(svg.getAttribute('width'), '40');
  assert.equal(doc.querySelector('img'), null);
  const text = markSvg(22, hostile);
  assert.ok(!text.includes('<img') && text.includes('&quot;&gt;&lt;img'), text);
  assert.match(markSvg(), /aria-hidden="true"/);
});

test('the mark is the generated brand mark: same rosettes, twelve points a lobe', () => {
  const asset = fs.readFileSync(path.join(REPO_ROOT, 'web/assets/brand/mark.svg'), 'utf8');
  const assetPaths = [...asset.matchAll(/<path d="([^"]+)"/g)].map((m) => m[1].replace(/\s+/g, ''));
  const ours = [...markSvg().matchAll(/<path d="([^"]+)"/g)].map((m) => m[1].replace(/\s+/g, '').replace(/Z$/, 'Z'));
  assert.equal(ours.length, 2);
  assert.deepEqual(ours.map((d) => d.replace(/Z$/, '')), assetPaths.map((d) => d.replace(/Z$/, '')));
  const outer = rosettePath({ radius: 9.2, lobes: 8, amplitude: 0.16 });
  assert.ok(outer.startsWith('M22.67 12.00'));
  assert.equal(outer.split(/[ML]/).filter(Boolean).length, 97);
});

test('the motto is set one sentence a line, each ending in a full stop', () => {
  assert.deepEqual(mottoLines('One. Two things.  Three'), ['One.', 'Two things.', 'Three.']);
});

test('enquiry links are armed only by a web or mail address', () => {
  const cases = [
    ['__ULMA_ENQUIRY__', false, null, null],
    ['studio@example.com', false, null, null],
    ['javascript:alert(1)', false, null, null],
    ['', false, null, null],
    ['mailto:studio@example.com', true, 'mailto:studio@example.com', null],
    ['https://example.com/enquire', true, 'https://example.com/enquire', '_blank'],
  ];
  for (const [target, ok, href, opens] of cases) {
    const doc = page('<div data-block="collaborations"></div>');
    renderBlocks(doc);
    assert.equal(configureEnquiry(doc, target), ok, target);
    const link = doc.querySelector('[data-enquiry]');
    assert.equal(link.getAttribute('href'), href, target);
    assert.equal(link.getAttribute('target'), opens, target);
    if (opens) assert.equal(link.getAttribute('rel'), 'noopener noreferrer');
    assert.equal(link.hasAttribute('aria-disabled'), !ok, target);
    assert.equal(doc.querySelector('[data-enquiry-status]').textContent, ok ? '' : ENQUIRY_PENDING);
  }
  assert.equal(ENQUIRY_PENDING, 'Enquiries open shortly.');
});

test('the hero fallback handler is used once and removed', () => {
  const doc = page('<img data-hero src="/assets/brand/ulma-cymatic-field.png">');
  const img = doc.querySelector('img');
  armHeroFallback(img, '/assets/brand/hero-fallback.svg');
  img.dispatchEvent(new doc.defaultView.Event('error'));
  assert.equal(img.getAttribute('src'), '/assets/brand/hero-fallback.svg');
  img.setAttribute('src', '/elsewhere.png');
  img.dispatchEvent(new doc.defaultView.Event('error'));
  assert.equal(img.getAttribute('src'), '/elsewhere.png');
});

test('listening room: seeded glyphs, one excerpt sounding at a time', () => {
  assert.deepEqual(glyphBars('deep-water'), glyphBars('deep-water'));
  assert.notDeepEqual(glyphBars('deep-water'), glyphBars('ice-night'));
  const made = [];
  const heard = [];
  const room = new ListeningRoom({
    makeAudio: (x) => { const a = { id: x.id, paused: true, play() { this.paused = false; }, pause() { this.paused = true; } }; made.push(a); return a; },
    onListening: (id) => heard.push(id),
  });
  room.toggle({ id: 'a' });
  room.toggle({ id: 'b' });
  assert.deepEqual(made.map((a) => a.paused), [true, false]);
  room.toggle({ id: 'b' });
  assert.deepEqual(made.map((a) => a.paused), [true, true]);
  assert.deepEqual(heard, ['a', null, 'b', null]);
});
