import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createClimateVisualContext, applyClimateVisualContext, CLIMATE_VISUAL_CSS_VARIABLES, NEUTRAL_CLIMATE, mix, alpha,
} from '../../../web/src/player/climate-visual-context.js';
import { playerV1Climate, PLAYER_V1_CLIMATES } from '../../../web/src/player/climates.js';

test('neutral and kestrine contexts', () => {
  const neutral = createClimateVisualContext();
  assert.equal(CLIMATE_VISUAL_CSS_VARIABLES.length, 42);
  assert.equal(neutral.css['--pl-portal-ink'], '#E7E0D2');
  assert.equal(neutral.css['--pl-breath'], '8.000s');
  const k = createClimateVisualContext(playerV1Climate('kestrine'));
  assert.deepEqual([k.css['--pl-portal-ink'], k.css['--pl-breath'], k.css['--pl-arrival'], k.css['--pl-ambient-opacity']],
    ['#E7DEC9', '8.889s', '1.889s', '0.511']);
  assert.equal(k.css['--pl-compat-stage'], mix('#100A06', 0.94, '#000000'));
  assert.equal(alpha('#B5613A', 0.28), 'rgba(181, 97, 58, 0.280)');
  assert.throws(() => playerV1Climate('nope'), { message: 'Unknown Player V1 climate: nope' });
  assert.equal(PLAYER_V1_CLIMATES.length, 3);
});

test('portal ink is the highest-contrast role against the field, ties keep the earlier role', () => {
  const palette = { vessel: '#000000', field: '#202020', ink: '#FFFFFF', trace: '#FFFFFF', accent: '#101010' };
  const ctx = createClimateVisualContext({ ...NEUTRAL_CLIMATE, palette });
  assert.equal(ctx.css['--pl-portal-ink'], '#FFFFFF');
  const tie = { vessel: '#FFFFFF', field: '#000000', ink: '#FFFFFF', trace: '#000000', accent: '#000000' };
  assert.equal(createClimateVisualContext({ ...NEUTRAL_CLIMATE, palette: tie }).css['--pl-portal-ink'], '#FFFFFF');
});

test('a malformed climate falls back to the whole neutral context', () => {
  const neutral = createClimateVisualContext();
  const k = playerV1Climate('kestrine');
  const bad = [
    null, 'x', { ...k, v: 2 }, { ...k, palette: { ...k.palette, accent: '#b5613a' } }, { ...k, motion: 1.3 },
    { ...k, ambient: NaN }, { ...k, typographyAccent: 'field' }, { ...k, palette: null },
  ];
  for (const input of bad) assert.deepEqual(createClimateVisualContext(input), neutral, JSON.stringify(input));
});

test('apply sets exactly the 42 variables and refuses a target without a style', () => {
  const set = new Map();
  const target = { style: { setProperty: (k, v) => set.set(k, v) } };
  const applied = applyClimateVisualContext(target, { css: { '--pl-vessel': 'red' } });
  assert.deepEqual(applied, createClimateVisualContext());
  assert.deepEqual([...set.keys()], [...CLIMATE_VISUAL_CSS_VARIABLES]);
  assert.throws(() => applyClimateVisualContext({}, applied), { message: 'Player climate target must expose style.setProperty' });
});
