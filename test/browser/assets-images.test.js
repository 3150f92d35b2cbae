// The generated images, the fonts and the hand-landmark runtime, loaded the way pages load them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';

let b;
let page;
before(async () => {
  assert.ok(fs.existsSync('web/assets/specimen/frame_0001.webp'), 'generated assets missing: run `make assets`');
  b = await launchBrowser();
  ({ page } = await b.open('/web/assets/brand/mark.svg'));
});
after(async () => { if (b) await b.close(); });

test('specimen frames: 2 × 60 WebP images of 600 × 600 with a clear ground and a lit lattice', async () => {
  const r = await page.evaluate(async () => {
    const stats = [];
    for (const dir of ['specimen', 'specimen2']) {
      for (let i = 1; i <= 60; i++) {
        const name = `frame_${String(i).padStart(4, '0')}.webp`;
        const bmp = await createImageBitmap(await (await fetch(`/web/assets/${dir}/${name}`)).blob());
        const c = new OffscreenCanvas(bmp.width, bmp.height);
        const g = c.getContext('2d');
        g.drawImage(bmp, 0, 0);
        const px = g.getImageData(0, 0, bmp.width, bmp.height).data;
        let lit = 0;
        let warm = 0;
        for (let k = 0; k < px.length; k += 4) {
          if (px[k + 3] > 40) {
            lit++;
            if (px[k] >= px[k + 2]) warm++;
          }
        }
        stats.push({ dir, i, w: bmp.width, h: bmp.height, corner: px[3], lit: lit / (px.length / 4), warm: warm / Math.max(1, lit) });
      }
    }
    return stats;
  });
  assert.equal(r.length, 120);
  for (const s of r) {
    assert.equal(s.w, 600);
    assert.equal(s.h, 600);
    assert.equal(s.corner, 0, `${s.dir} ${s.i}: corner not transparent`);
    assert.ok(s.lit > 0.01 && s.lit < 0.5, `${s.dir} ${s.i}: lit share ${s.lit}`);
    assert.ok(s.warm > 0.9, `${s.dir} ${s.i}: not ivory`);
  }
  // Turning frames differ from each other.
  assert.notEqual(r[0].lit, r[15].lit);
});

test('brand and product images load at their documented sizes', async () => {
  const sizes = await page.evaluate(async () => {
    const load = (src) => new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => reject(new Error(`failed: ${src}`));
      img.src = src;
    });
    const out = {};
    for (const f of ['brand/mark.svg', 'brand/hero-fallback.svg', 'brand/ulma-cymatic-field.png',
      'product/instrument-create.png', 'product/field-ready.png', 'product/player-edition.png']) {
      out[f] = await load(`/web/assets/${f}`);
    }
    return out;
  });
  assert.deepEqual(sizes, {
    'brand/mark.svg': [24, 24], 'brand/hero-fallback.svg': [1024, 1024], 'brand/ulma-cymatic-field.png': [1024, 1024],
    'product/instrument-create.png': [1440, 900], 'product/field-ready.png': [1440, 900], 'product/player-edition.png': [1440, 900],
  });
});

test('the fonts load in weights 200 to 500 through plex-mono.css', async () => {
  const ctx = await b.open('/web/assets/fonts/plex-mono.css');
  const r = await ctx.page.evaluate(async () => {
    document.head.innerHTML = '<link rel="stylesheet" href="/web/assets/fonts/plex-mono.css">';
    await new Promise((ok) => document.querySelector('link').addEventListener('load', ok));
    const loaded = [];
    for (const w of [200, 300, 400, 500]) {
      const faces = await document.fonts.load(`${w} 16px "IBM Plex Mono"`, 'Aą');
      loaded.push(faces.length);
    }
    return { loaded, faces: [...document.fonts].length };
  });
  assert.equal(r.faces, 8);
  assert.deepEqual(r.loaded, [2, 2, 2, 2]); // latin and latin-ext for each weight
});

test('the hand-landmark runtime module imports and names its entry points', async () => {
  const r = await page.evaluate(async () => {
    const m = await import('/web/assets/mediapipe/vision_bundle.mjs');
    const wasm = await fetch('/web/assets/mediapipe/wasm/vision_wasm_internal.wasm');
    const licence = await (await fetch('/web/assets/mediapipe/LICENSE')).text();
    return { fileset: typeof m.FilesetResolver, hand: typeof m.HandLandmarker, wasm: wasm.ok, licence: licence.includes('Apache License') };
  });
  assert.deepEqual(r, { fileset: 'function', hand: 'function', wasm: true, licence: true });
});
