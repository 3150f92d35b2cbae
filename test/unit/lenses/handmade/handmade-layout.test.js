// The narrow HANDMADE aperture's places: every tap area inside the aperture, apart from the
// others and off the stations' tap areas at HOME and the station strip while playing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { STATIONS } from '../../../../web/src/hands/hand-protocol.js';
import { handStationReach, handStationStripRects } from '../../../../web/src/hands/hand-navigation.js';
import {
  isCompact, topLayout, homeMarkAt, HOME_REACH, diagButtonRect, breadcrumbRect, replayButtonRect, followButtonRect, clearTraceButtonRect,
} from '../../../../web/src/lenses/handmade/handmade-layout.js';

const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const circleMeets = (c, r) => Math.hypot(Math.max(r.x, Math.min(c.x, r.x + r.w)) - c.x, Math.max(r.y, Math.min(c.y, r.y + r.h)) - c.y) < c.r;

function taps(w, h, playing, lift) {
  const { tabs } = topLayout(w);
  return {
    ...tabs, crumb: breadcrumbRect(w), diag: diagButtonRect(w, h, playing, lift),
    replay: replayButtonRect(w, h, playing), follow: followButtonRect(w, h, playing), clearTrace: clearTraceButtonRect(w, h, playing),
  };
}

test('a narrow aperture keeps its tap areas apart, inside it and off the stations and the strip', () => {
  for (const [w, h, lift] of [[236, 352, 36], [300, 400, 26], [420, 380, 26]]) {
    assert.equal(isCompact(w), true, `${w}`);
    for (const playing of [false, true]) {
      const where = `${w} × ${h} ${playing ? 'playing' : 'HOME'}`;
      const areas = Object.entries(taps(w, h, playing, lift));
      for (const [name, r] of areas) {
        assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h - lift, `${where}: ${name} inside`);
      }
      for (let i = 0; i < areas.length; i++) {
        for (let j = i + 1; j < areas.length; j++) assert.ok(!meets(areas[i][1], areas[j][1]), `${where}: ${areas[i][0]} over ${areas[j][0]}`);
      }
      const circles = playing
        ? [{ ...homeMarkAt(w, h), r: HOME_REACH }]
        : STATIONS.map((s) => ({ x: w * s.x, y: h * s.y, r: handStationReach(w, h) }));
      for (const c of circles) for (const [name, r] of areas) assert.ok(!circleMeets(c, r), `${where}: ${name} over a circle at ${c.x}, ${c.y}`);
      if (playing) {
        for (const s of handStationStripRects(w, h, lift)) {
          for (const [name, r] of areas) assert.ok(!meets(s, r), `${where}: ${name} over the strip`);
          assert.ok(!circleMeets({ ...homeMarkAt(w, h), r: HOME_REACH }, s), `${where}: HOME over the strip`);
        }
      }
    }
  }
});

test('only a narrow aperture takes the narrow layout; a wide one keeps its GHOST buttons in one column', () => {
  assert.equal(isCompact(536), false);
  const a = replayButtonRect(536);
  const b = followButtonRect(536);
  assert.equal(a.x, b.x);
  assert.ok(b.y > a.y);
});
