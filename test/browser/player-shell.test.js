import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { launchBrowser } from '../support/browser.js';
import { REPO_ROOT } from '../support/static-server.js';
import { openMoment, sealMoment } from '../../web/src/seal/moment.js';
import { encodeToken } from '../../web/src/seal/token.js';

const KESTRINE = fs.readFileSync(`${REPO_ROOT}/web/editions/Kestrine.ulma`, 'utf8');
const withDuration = (seconds) => {
  const doc = JSON.parse(KESTRINE);
  doc.presentation = { ...doc.presentation, title: 'Ninety', duration: seconds };
  return JSON.stringify(doc);
};
const variant = (change) => JSON.stringify(change(JSON.parse(KESTRINE)));
const SESSION = JSON.stringify({ format: 'ulma.session', version: 1, title: 'Work', state: { voices: [{ freq: 1 }] } });

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function openPlayer(query = '') {
  const { page, context, errors } = await browser.open(null);
  // Paused: the page's time moves only when a test runs the clock, never with the machine's load.
  // The pause lies well ahead of the install, so a slow machine cannot carry the clock past it.
  await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2026-01-01T00:10:00Z'));
  await page.goto(`${browser.origin}/test/pages/player.html${query}`);
  await page.waitForFunction(() => window.harness?.shell);
  return { page, context, errors };
}
const text = (page, sel) => page.locator(`#player-shell ${sel}`).first().textContent();

test('first launch presents the built-in edition and stays silent', async () => {
  const { page, context, errors } = await openPlayer();
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  assert.equal(await text(page, '.pl-status'), 'Ready. Press ENGAGE when you are.');
  assert.equal(await page.locator('.pl-engage').isDisabled(), false);
  const calls = await page.evaluate(() => window.harness.calls.map((c) => c[0]));
  assert.ok(!calls.includes('engage'));
  assert.ok(calls.includes('setMasterLevel'));
  assert.equal(await text(page, '.pl-eyebrow'), 'Vesperine · 1');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('player-shell')).getPropertyValue('--pl-breath').trim()), '8.889s');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a launch document wins over the built-in edition', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/ninety.ulma': withDuration(90) }));
  const { page, context } = await openPlayer(`?launch=/docs/ninety.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  assert.equal(await text(page, '.pl-clock'), '00:00 / 01:30');
  await context.close();
});

test('a 90 s edition ends after 90 s of play time, pauses excluded; RESTART starts over', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/ninety.ulma': withDuration(90) }));
  const { page, context } = await openPlayer(`?launch=/docs/ninety.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  const engage = page.locator('.pl-engage');
  await engage.click();
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(60000);
  await engage.click(); // pause
  await page.clock.runFor(120000);
  assert.notEqual(await text(page, '.pl-status'), 'The session has completed.');
  await engage.click();
  await page.clock.runFor(29000);
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(1500);
  assert.equal(await engage.textContent(), 'ENGAGE');
  assert.equal(await text(page, '.pl-status'), 'The session has completed.');
  // The next ENGAGE plays the whole duration again; RESTART mid-way re-arms it in full.
  await engage.click();
  await page.clock.runFor(70000);
  await page.locator('.pl-restart').click();
  assert.equal(await text(page, '.pl-clock'), '00:00 / 01:30');
  await page.clock.runFor(85000);
  assert.equal(await engage.textContent(), 'STANDBY');
  await page.clock.runFor(6000);
  assert.equal(await engage.textContent(), 'ENGAGE');
  await context.close();
});

test('a session document is refused and ENGAGE stays disabled; the engine is not touched', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/Work.ulma': SESSION }));
  const { page, context } = await openPlayer(`?launch=/docs/Work.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-status').dataset.tone === 'warn');
  assert.equal(await text(page, '.pl-status'),
    'This is a ULMA Studio working session, not a published Edition. Ask its author to seal it.');
  assert.equal(await text(page, '.pl-title'), 'Work.ulma');
  assert.equal(await page.locator('.pl-engage').isDisabled(), true);
  assert.equal(await page.evaluate(() => window.harness.applied.length), 0);
  await context.close();
});

test('a .ULMA drop opens, a WAV drop is ignored, an oversized file is refused unread', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const drop = (name, body) => page.evaluate(([n, b]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([b], n));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [name, body]);
  await drop('take.wav', 'RIFF....');
  await page.clock.runFor(100);
  assert.equal(await text(page, '.pl-title'), 'Kestrine');
  await drop('NINETY.ULMA', withDuration(90));
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  // A file far larger than any edition is refused before it is read.
  await drop('huge.ulma', ' '.repeat(5 * 1024 * 1024));
  await page.waitForFunction(() => document.querySelector('.pl-status').textContent === 'This file is too large to be a ULMA Edition.');
  assert.equal(await page.locator('.pl-engage').isDisabled(), true);
  await context.close();
});

test('the received list reopens an edition after its file is gone, in the neutral climate', async () => {
  const { page, context } = await openPlayer();
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const row = page.locator('.pl-received-entry').first();
  assert.equal(await row.locator('.pl-received-entry-title').textContent(), 'Kestrine');
  await row.click();
  await page.waitForFunction(() => window.harness.applied.length === 2);
  assert.equal(await text(page, '.pl-title'), 'Kestrine');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('player-shell')).getPropertyValue('--pl-breath').trim()), '8.000s');
  await page.locator('.pl-received-remove').first().click();
  assert.match(await text(page, '.pl-received-list'), /Editions you open appear here/);
  await context.close();
});

// Kestrine with its sealed recipe edited as text (the seal stays that of this engine).
const withRecipeText = (edit, title) => {
  const doc = JSON.parse(KESTRINE);
  doc.token = Buffer.from(edit(Buffer.from(doc.token, 'base64url').toString('utf8')), 'utf8').toString('base64url');
  doc.presentation = { ...doc.presentation, title };
  return JSON.stringify(doc);
};

test('a hostile sealed recipe never throws out of the Player; ENGAGE waits for the apply; a refusal disables it', async () => {
  const { page, context, errors } = await openPlayer('?launch=&gate=1');
  await page.waitForFunction(() => window.harness.release && document.querySelector('.pl-engage'));
  await page.evaluate(() => window.harness.release());
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const engage = page.locator('.pl-engage');
  const restart = page.locator('.pl-restart');
  assert.equal(await engage.isDisabled(), false);
  const deep = `${'['.repeat(20000)}${']'.repeat(20000)}`;
  for (const [title, cutoff] of [['Object', '{"valueOf":0,"toString":0}'], ['Deep', deep]]) {
    const edition = withRecipeText((t) => t.replace('"cutoff":1600', `"cutoff":${cutoff}`), title);
    const opened = page.evaluate((t) => window.harness.shell.openText(t, { filename: 'x.ulma' }), edition);
    await page.waitForFunction(() => window.harness.release && document.querySelector('.pl-engage').disabled);
    assert.equal(await restart.isDisabled(), true, 'nothing of the previous edition starts while the new one is applied');
    await page.evaluate(() => window.harness.release());
    assert.equal(await opened, true, `${title}: an object for a cutoff is no cutoff`);
    assert.equal(await text(page, '.pl-title'), title);
    assert.equal(await page.evaluate(() => window.harness.shell.runtimeState.authored.cutoff), null);
  }
  // A recipe the apply path refuses: the refusal shows and neither ENGAGE nor RESTART is offered.
  const broken = withRecipeText((t) => t.replace(/"voices":\[\{/, '"voices":[7,{'), 'Broken');
  const refused = page.evaluate((t) => window.harness.shell.openText(t, { filename: 'broken.ulma' }), broken);
  await page.waitForFunction(() => document.querySelector('.pl-engage').disabled);
  await page.evaluate(() => window.harness.release());
  assert.equal(await refused, false);
  assert.equal(await text(page, '.pl-status'), 'This Edition could not be opened safely. The file may be damaged.');
  assert.equal(await text(page, '.pl-title'), 'broken.ulma');
  assert.equal(await engage.isDisabled(), true);
  assert.equal(await restart.isDisabled(), true);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('on the page, the Player neither restores nor writes the instrument\'s autosave', async () => {
  const { page, context, errors } = await browser.open(null);
  const stored = JSON.stringify({ v: 2, voices: [{ on: true, freq: 300, wave: 'sine', level: 0.5, pan: 0 }], cutoff: 777 });
  // The instrument's field is in storage before the Player's first page runs.
  await page.addInitScript((s) => {
    if (sessionStorage.getItem('seeded')) return;
    localStorage.setItem('rararevi.session', s);
    sessionStorage.setItem('seeded', '1');
  }, stored);
  await page.goto(`${browser.origin}/web/index.html?profile=player`);
  await page.waitForFunction(() => window.__rarareviBooted === true && document.getElementById('player-shell'));
  assert.notEqual(await page.evaluate(() => window.ULMA.audio.cutoff), 777, 'the engine does not take the instrument\'s field');
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], 'Kestrine.ulma'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, KESTRINE);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  await page.reload();
  await page.waitForFunction(() => window.__rarareviBooted === true);
  assert.equal(await page.evaluate(() => localStorage.getItem('rararevi.session')), stored);
  assert.equal(await page.evaluate(() => document.querySelector('.pl-title').textContent), 'No Edition open');
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('a lens the page has not registered has no button; registered, it has', async () => {
  for (const [query, names] of [['?lenses=0,3', ['FIELD', 'CYMATICS']], ['', ['FIELD', 'NEURAL', 'CYMATICS']]]) {
    const { page, context } = await openPlayer(query);
    assert.deepEqual(await page.locator('#player-shell .pl-lens').allTextContents(), names);
    assert.equal(await text(page, '.pl-lens-label'), 'APERTURE · CYMATICS');
    await context.close();
  }
});

test('at 1440 × 900 with Kestrine open the visual stays inside the stage, and FIELD\'s caption clears the controls over it', async () => {
  const { page, context, errors } = await browser.open('/web/index.html?profile=player', { viewport: { width: 1440, height: 900 } });
  await page.waitForFunction(() => window.__rarareviBooted === true && document.getElementById('player-shell'));
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], 'Kestrine.ulma'));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, KESTRINE);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  await page.locator('#player-shell .pl-lens', { hasText: 'FIELD' }).click();
  await page.waitForFunction(() => document.querySelector('.pl-lens-label').textContent === 'APERTURE · FIELD');
  const m = await page.evaluate(async () => {
    const { figureGeometry, canonCaptionAt, CANON_CAPTION } = await import('/web/src/lenses/field.js');
    const { LENS_FONT } = await import('/web/src/lenses/common.js');
    const box = (el) => el.getBoundingClientRect();
    const visual = box(document.querySelector('.pl-visual'));
    const g = figureGeometry(visual.width, visual.height, 1);
    const at = canonCaptionAt(g);
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = LENS_FONT;
    const t = ctx.measureText(CANON_CAPTION);
    const caption = { left: visual.left + at.x - t.width, right: visual.left + at.x, top: visual.top + at.y - t.actualBoundingBoxAscent, bottom: visual.top + at.y + t.actualBoundingBoxDescent };
    const overlaps = [...document.querySelectorAll('.pl-lens, .pl-lens-label, .pl-full')].filter((el) => {
      const r = box(el);
      return r.left < caption.right && caption.left < r.right && r.top < caption.bottom && caption.top < r.bottom;
    }).map((el) => el.textContent);
    return { stage: box(document.querySelector('.pl-stage')), visual, overlaps };
  });
  assert.ok(m.visual.bottom <= m.stage.bottom && m.visual.top >= m.stage.top, `visual ${m.visual.top}–${m.visual.bottom} in stage ${m.stage.top}–${m.stage.bottom}`);
  assert.deepEqual(m.overlaps, []);
  assert.deepEqual(errors.map(String), []);
  await context.close();
});

test('the status line and the field word say what holds now, not what held before', async () => {
  const files = encodeURIComponent(JSON.stringify({ '/docs/ninety.ulma': withDuration(90), '/docs/Work.ulma': SESSION }));
  const { page, context } = await openPlayer(`?launch=/docs/ninety.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Ninety');
  const engage = page.locator('.pl-engage');
  assert.equal(await text(page, '.pl-status'), 'Ready. Press ENGAGE when you are.');
  await engage.click();
  assert.equal(await text(page, '.pl-status'), '');
  await page.clock.runFor(91000);
  assert.equal(await text(page, '.pl-status'), 'The session has completed.');
  await engage.click();
  assert.equal(await text(page, '.pl-status'), '');
  // A refusal while playing: the STANDBY it passes through does not bring "standby" back.
  await page.evaluate(() => window.harness.emitOpen('/docs/Work.ulma'));
  await page.waitForFunction(() => document.querySelector('.pl-status').dataset.tone === 'warn');
  await page.clock.runFor(3000);
  assert.equal(await text(page, '.pl-field-word'), '');
  assert.equal(await text(page, '.pl-clock'), '00:00', 'the clock no longer tells the last edition\'s time');
  await context.close();
});

test('an edition marked on another lens opens on the listener\'s lens, named and marked, and a restart keeps it', async () => {
  const recipe = openMoment(JSON.parse(KESTRINE).token, { strict: false });
  delete recipe.m;
  // CONSOLE draws labels of its own at its top left, where the Player's buttons sit.
  const consoleEdition = JSON.stringify({ ...JSON.parse(KESTRINE), token: sealMoment({ ...recipe, lens: 8 }, { sealed: 1 }) });
  const files = encodeURIComponent(JSON.stringify({ '/docs/console.ulma': consoleEdition }));
  const { page, context } = await openPlayer(`?launch=/docs/console.ulma&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const shown = () => page.evaluate(() => ({
    active: window.harness.activeLens(),
    label: document.querySelector('.pl-lens-label').textContent,
    chosen: [...document.querySelectorAll('.pl-lens.chosen')].map((b) => b.textContent),
    // What assistive technology is told keeps in step with the look.
    pressed: [...document.querySelectorAll('.pl-lens[aria-pressed="true"]')].map((b) => b.textContent),
    unpressed: document.querySelectorAll('.pl-lens[aria-pressed="false"]').length === document.querySelectorAll('.pl-lens').length - 1,
  }));
  assert.deepEqual(await shown(), { active: 3, label: 'APERTURE · CYMATICS', chosen: ['CYMATICS'], pressed: ['CYMATICS'], unpressed: true });
  await page.locator('.pl-lens', { hasText: 'FIELD' }).click();
  await page.locator('.pl-restart').click();
  await page.waitForFunction(() => window.harness.calls.some((c) => c[0] === 'engage'));
  assert.deepEqual(await shown(), { active: 0, label: 'APERTURE · FIELD', chosen: ['FIELD'], pressed: ['FIELD'], unpressed: true });
  await context.close();
});

test('one size cap on every way an edition is opened', async () => {
  const cap = 4 * 1024 * 1024;
  const huge = JSON.stringify({ ...JSON.parse(KESTRINE), padding: ' '.repeat(cap) });
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  await page.evaluate((h) => { window.harness.files['/docs/huge.ulma'] = h; window.__huge = h; }, huge);
  const ways = {
    'a path from the host': () => window.harness.shell.openPath('/docs/huge.ulma'),
    'the open-document event': () => window.harness.emitOpen('/docs/huge.ulma'),
    'a drop': () => {
      const dt = new DataTransfer();
      dt.items.add(new File([window.__huge], 'huge.ulma'));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    },
    'a browser file from the dialog': () => {
      window.harness.picks = [new File([window.__huge], 'huge.ulma')];
      document.querySelector('.pl-open').click();
    },
    'text handed in (received list, built-in)': () => window.harness.shell.openText(window.__huge, { filename: 'huge.ulma' }),
  };
  for (const [way, open] of Object.entries(ways)) {
    await page.evaluate(() => { document.querySelector('.pl-status').textContent = ''; });
    await page.evaluate(`(${open.toString()})()`);
    await page.waitForFunction(() => document.querySelector('.pl-status').textContent !== '');
    assert.equal(await text(page, '.pl-status'), 'This file is too large to be a ULMA Edition.', way);
    assert.equal(await text(page, '.pl-title'), 'huge.ulma', way);
    assert.equal(await page.locator('.pl-engage').isDisabled(), true, way);
  }
  const reads = await page.evaluate(() => window.harness.calls.filter((c) => c[0] === 'readBinaryDocument'));
  assert.ok(reads.length >= 2 && reads.every(([, , limit]) => limit === cap), JSON.stringify(reads));
  assert.equal(await page.evaluate(() => window.harness.applied.length), 1, 'only Kestrine was applied');
  await context.close();
});

test('an Edition sealed by another engine at a higher version is refused as another engine\'s, with no advice to update', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const recipe = openMoment(JSON.parse(KESTRINE).token, { strict: false });
  const foreign = JSON.stringify({ ...JSON.parse(KESTRINE), token: encodeToken({ ...recipe, m: { ...recipe.m, engine: { name: 'ZZ-01', version: '9.0.0', hash: 'cccc0000' } } }) });
  assert.equal(await page.evaluate((t) => window.harness.shell.openText(t, { filename: 'zz.ulma' }), foreign), false);
  const status = await text(page, '.pl-status');
  assert.match(status, /^This Edition was sealed on ZZ-01 9\.0\.0 \(cccc0000\); this instrument is KV-07 \d+\.\d+\.\d+ \([0-9a-f]{8}\) and cannot reproduce it exactly\.$/);
  assert.doesNotMatch(status, /Updating|newer/);
  assert.equal(await page.locator('.pl-engage').isDisabled(), true);
  await context.close();
});

test('a file that cannot be read says what happened, not that it may be damaged', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const cases = [
    ['/docs/gone.ulma', { code: 'not-found', message: 'No such file or directory' }, 'This Edition is no longer there: the file was moved, renamed or deleted.'],
    ['/docs/locked.ulma', { code: 'denied', message: 'Permission denied' }, 'This Edition may not be read: access to the file was refused.'],
    ['/docs/disk.ulma', { code: 'io', message: 'Input/output error' }, 'This Edition could not be read from disk: Input/output error.'],
  ];
  for (const [path, error, want] of cases) {
    await page.evaluate(([p, e]) => { window.harness.readErrors[p] = e; }, [path, error]);
    assert.equal(await page.evaluate((p) => window.harness.shell.openPath(p), path), false, path);
    assert.equal(await text(page, '.pl-status'), want, path);
    assert.equal(await text(page, '.pl-title'), path.slice(6), path);
    assert.equal(await page.locator('.pl-engage').isDisabled(), true, path);
  }
  await context.close();
});

test('bytes as the browser reads them: a byte-order mark and UTF-16 open from a path; bytes that are no text read as damaged', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const marked = variant((doc) => ({ ...doc, presentation: { ...doc.presentation, title: 'Marked' } }));
  const utf8 = [...Buffer.from(marked, 'utf8')];
  const le = [0xff, 0xfe, ...Buffer.from(marked, 'utf16le')];
  const latin1 = [...Buffer.from(marked.replace('Marked', 'Marqu\u00e9'), 'latin1')];
  const cases = [
    ['/docs/bom.ulma', [0xef, 0xbb, 0xbf, ...utf8], true],
    ['/docs/utf16.ulma', le, true],
    ['/docs/latin1.ulma', latin1, false],
  ];
  for (const [path, bytes, opens] of cases) {
    await page.evaluate(([p, b]) => { window.harness.files[p] = b; }, [path, bytes]);
    assert.equal(await page.evaluate((p) => window.harness.shell.openPath(p), path), opens, path);
    assert.equal(await text(page, '.pl-title'), opens ? 'Marked' : path.slice(6), path);
    assert.equal(await text(page, '.pl-status'), opens ? 'Ready. Press ENGAGE when you are.' : 'This Edition could not be opened safely. The file may be damaged.', path);
  }
  await context.close();
});

test('editions of no series and no author have a heading of their own under the series above them', async () => {
  const { page, context } = await openPlayer('?launch=');
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const recipe = openMoment(JSON.parse(KESTRINE).token, { strict: false });
  const loose = variant((doc) => ({ ...doc, token: sealMoment({ ...recipe, lens: 0 }, { sealed: 1 }), presentation: { title: 'Loose' } }));
  assert.equal(await page.evaluate((t) => window.harness.shell.openText(t, { filename: 'loose.ulma' }), loose), true);
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate((t) => window.harness.shell.openText(t, { filename: 'Kestrine.ulma' }), KESTRINE), true);
  const list = await page.$$eval('.pl-received-list > *', (els) => els.map((e) => (e.tagName === 'H3' ? `# ${e.textContent}` : e.querySelector('.pl-received-entry-title').textContent)));
  assert.deepEqual(list, ['# Vesperine', 'Kestrine', '# NO SERIES · NO AUTHOR', 'Loose']);
  await context.close();
});

test('a failed open sets the file name on one line and keeps the transport row whole; broken artwork shows nothing', async () => {
  const name = 'truncated-field-of-the-evening.ulma';
  const files = encodeURIComponent(JSON.stringify({ [`/docs/${name}`]: '{"format":"ulma.moment","token":"short"}' }));
  const { page, context } = await browser.open(null, { viewport: { width: 1100, height: 660 } });
  await page.goto(`${browser.origin}/test/pages/player.html?launch=/docs/${name}&files=${files}`);
  await page.waitForFunction(() => document.querySelector('.pl-status')?.dataset.tone === 'warn');
  const shape = await page.evaluate(() => {
    const title = document.querySelector('.pl-title');
    const top = (sel) => Math.round(document.querySelector(sel).getBoundingClientRect().top + document.querySelector(sel).getBoundingClientRect().height / 2);
    return {
      text: title.textContent, tip: title.title,
      lines: Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).lineHeight)),
      row: [top('.pl-engage'), top('.pl-restart'), top('.pl-clock')],
    };
  });
  assert.equal(shape.text, name);
  assert.equal(shape.tip, name);
  assert.equal(shape.lines, 1);
  assert.equal(new Set(shape.row).size, 1, `ENGAGE, RESTART and the clock on one line: ${shape.row}`);

  const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
  for (const [artwork, shown] of [['data:image/png;base64,AAAA', false], [PNG, true]]) {
    const edition = JSON.stringify({ ...JSON.parse(KESTRINE), presentation: { ...JSON.parse(KESTRINE).presentation, artwork } });
    await page.evaluate((t) => window.harness.shell.openText(t, { filename: 'art.ulma' }), edition);
    await page.waitForFunction(() => {
      const img = document.querySelector('.pl-artwork');
      return img.complete && (img.hidden || img.naturalWidth > 0);
    });
    assert.equal(await page.locator('.pl-artwork').isVisible(), shown, artwork.slice(0, 30));
  }
  await context.close();
});

test('a change of climate eases ink and ground together: the head stays legible on its ground', async () => {
  const { page, context } = await openPlayer();
  await page.waitForFunction(() => document.querySelector('.pl-title').textContent === 'Kestrine');
  const samples = await page.evaluate(async () => {
    const { createClimateVisualContext, applyClimateVisualContext, contrastRatio } = await import('/web/src/player/climate-visual-context.js');
    const { playerV1Climate } = await import('/web/src/player/climates.js');
    const root = document.getElementById('player-shell');
    const hex = (css) => `#${css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => Math.round(Number(v)).toString(16).padStart(2, '0')).join('')}`;
    const read = () => ({
      ink: hex(getComputedStyle(document.querySelector('.pl-head')).color),
      ground: hex(getComputedStyle(root).backgroundColor),
    });
    // The neutral climate set at once (the arrival's own ease finished, none started), then
    // Kestrine's, all in one task, and the transitions held: the ease runs from neutral however
    // long the page took to get here.
    for (const a of root.getAnimations()) a.finish();
    root.style.transitionProperty = 'none';
    applyClimateVisualContext(root, createClimateVisualContext());
    getComputedStyle(root).color;
    root.style.transitionProperty = '';
    getComputedStyle(root).color;
    applyClimateVisualContext(root, createClimateVisualContext(playerV1Climate('kestrine')));
    const eases = root.getAnimations().filter((a) => a.transitionProperty?.startsWith('--pl-'));
    const out = { eases: eases.map((a) => a.transitionProperty), at: [] };
    for (let k = 1; k < 20; k++) {
      const f = k / 20;
      for (const a of eases) { a.pause(); a.currentTime = f * 1400; }
      const c = read();
      out.at.push({ f, ...c, contrast: contrastRatio(c.ink, c.ground) });
    }
    return out;
  });
  for (const name of ['--pl-vessel', '--pl-ink', '--pl-trace', '--pl-accent']) assert.ok(samples.eases.includes(name), `${name} eases`);
  // Ink and ground cross once, briefly, on the way; the ink never sits on a ground of its own tone.
  const curve = samples.at.map((s) => `${s.f} ${s.ink} on ${s.ground} ${s.contrast.toFixed(2)}`).join('; ');
  assert.ok(samples.at.filter((s) => s.contrast < 3).length <= 5, `under 3:1 for at most a quarter of the ease: ${curve}`);
  assert.ok(samples.at.filter((s) => s.f >= 0.5).every((s) => s.contrast >= 4.5), curve);
  assert.ok(samples.at[0].contrast >= 4.5, curve);
  await context.close();
});

test('CYMATICS\' notes at the foot of the Player\'s visual stay clear of its corner mark', async () => {
  for (const viewport of [{ width: 1440, height: 900 }, { width: 1100, height: 660 }]) {
    const { page, context, errors } = await browser.open('/web/index.html?profile=player', { viewport });
    await page.waitForFunction(() => window.__rarareviBooted === true && document.querySelector('.pl-lens.chosen')?.textContent === 'CYMATICS');
    await page.evaluate(() => window.ULMA.lensTextBoxes());
    await page.waitForFunction(() => window.ULMA.lensTextBoxes().length > 0);
    const m = await page.evaluate(() => {
      const c = document.querySelector('.pl-corner-br').getBoundingClientRect();
      return { corner: { left: c.left, top: c.top, right: c.right, bottom: c.bottom }, texts: window.ULMA.lensTextBoxes() };
    });
    const near = m.texts.filter((t) => t.bottom > m.corner.top - 4);
    assert.ok(near.length > 0, JSON.stringify(m));
    for (const t of near) assert.ok(m.corner.left - t.right >= 10, `"${t.text}" ends ${(m.corner.left - t.right).toFixed(1)} px before the corner mark`);
    assert.deepEqual(errors.map(String), []);
    await context.close();
  }
});
