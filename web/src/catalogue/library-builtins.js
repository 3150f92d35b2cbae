// The built-in catalogue as data: the composed fields, the experience-backed entries, the
// composition protocols, the facet tags and the literature lines. `src/library` assembles them.
// The layer files are the field library's own names (its manifest), so a launch needs no lookup.

export const LAYER_FILES = Object.freeze({
  'pink-soft': 'pink_noise_soft.ogg',
  'brown-smooth': 'brown_noise_smoothed.ogg',
  'white-flat': 'white_noise_flat.ogg',
  'pulse-40': 'brown_noise_40hz_pulse.ogg',
  'breath-swell': 'brown_noise_6bpm_breath_clock_swell.ogg',
  'dawn-chorus': 'dawn_chorus.ogg',
  'lake-lapping': 'lake_lapping.ogg',
  'water-trickle': 'water_trickle.ogg',
  'wind-trees': 'wind_trees.ogg',
  'thunder-rain': 'thunder_rain.ogg',
  'singing-ice': 'singing_ice.ogg',
  'blue-whale': 'blue_whale.ogg',
  'whales-dolphins': 'whales_dolphins.ogg',
  'mars-wind': 'mars_wind.ogg',
  marsquake: 'marsquake.ogg',
  ganymede: 'ganymede.ogg',
  'jwst-carina': 'jwst_carina.ogg',
  'prophet-sub': 'prophet_sub.ogg',
  'prophet-grave': 'prophet_grave.ogg',
  'prophet-bas': 'prophet_bas.ogg',
  'prophet-aigu': 'prophet_aigu.ogg',
});

// The manifest's own labels of those layers, for the FIELD row of each entry's sheet.
export const LAYER_LABELS = Object.freeze({
  'pink-soft': 'PINK',
  'brown-smooth': 'BROWN',
  'white-flat': 'WHITE',
  'pulse-40': 'PULSE 40',
  'breath-swell': 'SWELL 6',
  'dawn-chorus': 'DAWN CHORUS',
  'lake-lapping': 'LAKE',
  'water-trickle': 'TRICKLE',
  'wind-trees': 'WIND',
  'thunder-rain': 'ORAGE',
  'singing-ice': 'SINGING ICE',
  'blue-whale': 'BLUE WHALE',
  'whales-dolphins': 'POD',
  'mars-wind': 'MARS WIND',
  marsquake: 'MARSQUAKE',
  ganymede: 'GANYMEDE',
  'jwst-carina': 'CARINA',
  'prophet-sub': 'PRO · C1',
  'prophet-grave': 'PRO · C2',
  'prophet-bas': 'PRO · C3',
  'prophet-aigu': 'PRO · C5',
});

// [id, code, name, meta, rev, tier, config, note]; `layers` is [[id, level], …].
const C = (id, code, name, meta, rev, tier, config, note) => ({ id, code, name, meta, rev, tier, config, note });
const P = { drone: false, suiteWave: 'prophet' };

// Every layer we ship is made by our own generator: a tier names what its layers are (the field
// library's manifest), a meta names what is modelled, never a place or a mission it was taken from.
export const NATURAL = [
  C('cf-mars', 'NF-01', 'MARS', 'Mars · imagined', '1.2', 'synthesised · imagined sonification · another planet',
    { carrier: 68.05, chamber: 'deep', lens: 1, layers: [['mars-wind', 0.6], ['marsquake', 0.5]] },
    'A thin, dark wind and the slow thumps of a quake under a low drone at 68.05 Hz. Both layers are synthesised.'),
  C('cf-abysse', 'NF-02', 'ABYSS', 'deep sea · modelled', '1.1', 'synthesised · modelled sea',
    { carrier: 96.22, suiteId: 'berc-1', chamber: 'deep', lens: 6, layers: [['blue-whale', 0.6], ['whales-dolphins', 0.35]] },
    'Long whale calls and distant clicks in deep water, with a rocking cradle-song harmony below.'),
  C('cf-aube', 'NF-03', 'AURORA', 'dawn · modelled', '1.0', 'synthesised · modelled landscape',
    { carrier: 141.27, suiteId: 'prel-3', chamber: 'glass', lens: 4, layers: [['dawn-chorus', 0.55], ['water-trickle', 0.4]] },
    'A dawn chorus of birds over a trickle of water, a prelude turning slowly beneath them.'),
  C('cf-orage', 'NF-04', 'STORM', 'storm · modelled', '1.0', 'synthesised · modelled landscape',
    { carrier: 110, suiteId: 'noct-2', chamber: 'deep', lens: 5, layers: [['thunder-rain', 0.6], ['brown-smooth', 0.3]] },
    'Rain and rolling thunder over a low brown-noise floor and a minor night piece.'),
];

export const ROOMS = [
  C('ri-copper-dome', 'RI-01', 'COPPER DOME', 'birds · wind · bright', '1.1', 'room intention · field + chamber',
    { drone: false, chamber: 'glass', lens: 3, layers: [['dawn-chorus', 0.58], ['wind-trees', 0.3]] },
    'Birdsong and wind in the trees poured into a bright glass room; no tone is held.'),
  C('ri-stone-chapel', 'RI-02', 'STONE CHAPEL', 'water · stone', '1.1', 'room intention · field + chamber',
    { drone: false, chamber: 'grain', lens: 5, layers: [['lake-lapping', 0.46], ['water-trickle', 0.3]] },
    'Lapping water and a small trickle in a close, grainy stone space.'),
  C('ri-glass-glacier', 'RI-03', 'GLASS GLACIER', 'ice · wind · shimmer', '1.0', 'room intention · field + chamber',
    { drone: false, chamber: 'shimmer', lens: 7, layers: [['singing-ice', 0.5], ['wind-trees', 0.3]] },
    'Singing lake ice and wind through a shimmering room that lifts the highs an octave.'),
  C('ri-the-deep', 'RI-04', 'THE DEEP', 'whale · sub · abyss', '1.0', 'room intention · field + chamber',
    { drone: false, chamber: 'deep', lens: 6, layers: [['blue-whale', 0.55], ['brown-smooth', 0.28]] },
    'Whale calls over a sub-heavy brown floor in the longest, darkest chamber.'),
  C('ri-rain-atrium', 'RI-05', 'RAIN ATRIUM', 'storm · birds · glass', '1.0', 'room intention · field + chamber',
    { drone: false, chamber: 'glass', lens: 4, layers: [['thunder-rain', 0.5], ['dawn-chorus', 0.3]] },
    'Rain and thunder with birds still singing, heard through a glass room.'),
  C('ri-mars-observatory', 'RI-06', 'MARS OBSERVATORY', 'mars wind · moon · grain', '1.0', 'room intention · field + chamber',
    { drone: false, chamber: 'grain', lens: 1, layers: [['mars-wind', 0.55], ['ganymede', 0.35]] },
    'A thin planetary wind and an imagined moon sonification in a grainy room.'),
];

export const MASKS = [
  C('cf-pink', 'SIG-10', 'NOISE', 'Pink Spectrum', '1.0', 'generated · ISO',
    { drone: false, chamber: 'synth', lens: 6, layers: [['pink-soft', 0.85]] },
    'Soft pink noise, equal energy per octave, with no tone above it.'),
  C('cf-brown', 'SIG-11', 'NOISE', 'Brown Spectrum', '1.0', 'generated · ISO',
    { drone: false, chamber: 'synth', lens: 6, layers: [['brown-smooth', 0.85]] },
    'Smoothed brown noise: a dark, low-weighted rush.'),
  C('cf-white', 'SIG-12', 'NOISE', 'White Spectrum', '1.0', 'generated · ISO',
    { drone: false, chamber: 'synth', lens: 3, layers: [['white-flat', 0.72]] },
    'Flat white noise, equal energy per hertz: the brightest mask.'),
  C('cf-masque', 'SIG-13', 'MASK', 'pink · 6/min', '1.1', 'generated · adaptive',
    { carrier: 136.10, chamber: 'synth', lens: 6, layers: [['pink-soft', 0.7], ['breath-swell', 0.4]] },
    'Pink noise with a swell at six a minute over a quiet carrier at 136.1 Hz.'),
  C('cf-sub', 'SIG-14', 'SUB', '34 Hz · felt', '1.0', 'vibroacoustic · needs a subwoofer or body transducer',
    { carrier: 34, chamber: 'deep', lens: 1, layers: [['brown-smooth', 0.4]] },
    'A 34 Hz carrier felt more than heard, over a low brown floor. Small speakers will not reproduce it.'),
];

export const RESEARCH = [
  C('cf-signal40', 'RES-01', 'GENUS', '40 Hz · sensory', '2.3', 'neurostimulation research · NOT a wellness or relaxation claim',
    { carrier: 183.58, suiteId: 'etud-5', beat: 40, beatMode: 'isochronic', chamber: 'grain', lens: 3, layers: [['pulse-40', 0.35]] },
    'An isochronic 40 Hz gate over a study harmony and a 40 Hz pulsed noise layer, after the sensory-stimulation protocols.'),
];

export const EXPEDITIONS = [
  C('cf-observatoire', 'EXP-01', 'JUPITER', 'Ganymede · Carina · imagined', '1.1', 'synthesised · imagined sonification',
    { carrier: 136.10, suiteId: 'organ-1', chamber: 'grain', lens: 2, layers: [['ganymede', 0.55], ['jwst-carina', 0.4]] },
    'Two imagined sonifications, synthesised here, of a moon and a nebula, over an open-fifth organum.'),
  C('cf-glace', 'EXP-02', 'ICE', 'lake ice · modelled', '1.0', 'synthesised · modelled landscape',
    { carrier: 172.06, suiteId: 'organ-9', chamber: 'glass', lens: 7, layers: [['singing-ice', 0.6]] },
    'The pinging, falling tones of lake ice over a bright two-chord organum.'),
];

export const INSTRUMENTS = [
  C('ins-prophet-c', 'INS-01', 'PROPHÈTE', 'C · 130.8 Hz', '1.0', 'instrument · analogue-style pad model + the bank in its timbre',
    { carrier: 130.81, wave: 'prophet', chamber: 'glass', lens: 2, layers: [['prophet-grave', 0.5]] },
    'The bank voices in the analogue-pad timbre on C, over a low pad layer of the same voice.'),
  C('ins-prophet-choir', 'INS-02', 'CHŒUR', 'C1 · C2 · C3', '1.0', 'instrument · analogue-style pad model, three layers, played',
    { drone: false, chamber: 'deep', lens: 6, layers: [['prophet-sub', 0.5], ['prophet-grave', 0.45], ['prophet-bas', 0.4]] },
    'Three pad layers on C across three octaves, a choir with no bank voice.'),
  C('ins-prophet-528', 'INS-03', 'MI · PROPHÈTE', '528 Hz', '1.0', 'instrument · analogue-style pad model · the tone is tradition',
    { carrier: 528, wave: 'prophet', chamber: 'shimmer', lens: 4, layers: [['prophet-aigu', 0.3]] },
    'The pad timbre held at 528 Hz with a high pad layer, through the shimmer room.'),
];

const drift = (id, code, name, meta, rev, carrier, n, chamber, lens, spread, cutoff, layers, note) =>
  C(id, code, name, meta, rev, 'ambient chord field', { carrier, ...P, suiteId: `drift-${n}`, chamber, lens, spread, cutoff, layers }, note);
export const DRIFTS = [
  drift('dr-stone', 'DRF-01', 'STONE', 'deep · filtered · barely moving', '1.0', 68.05, 1, 'deep', 1, 0.5, 1200, [['brown-smooth', 0.32]],
    'A low, heavily filtered chord field that changes on the breath and barely moves.'),
  drift('dr-cristal', 'DRF-02', 'CRISTAL', 'C minor · shared tones', '1.0', 130.81, 2, 'glass', 6, 0.7, 2000, [['singing-ice', 0.3]],
    'Minor chords on C that keep their shared tones, with a little lake ice.'),
  drift('dr-meridian', 'DRF-03', 'MERIDIAN', 'A · bright wash', '1.1', 220.00, 3, 'shimmer', 4, 0.85, 3200, [['dawn-chorus', 0.28]],
    'A wide, bright wash on A with distant birds.'),
  drift('dr-clairiere', 'DRF-04', 'CLAIRIÈRE', 'E♭ · three bright fields', '1.0', 155.56, 4, 'shimmer', 4, 0.85, 3200, [],
    'Three bright chords on E flat, turning slowly, nothing beneath them.'),
  drift('dr-aeroport', 'DRF-05', 'AÉROPORT', 'D · no cadence', '1.0', 146.83, 5, 'glass', 5, 0.75, 2800, [],
    'Chords on D that never resolve to a cadence.'),
  drift('dr-voiles', 'DRF-06', 'VOILES', 'whole tone · no ground', '1.0', 130.81, 6, 'grain', 7, 0.85, 3400, [],
    'Whole-tone harmony sliding down and back, with no ground to rest on.'),
];

const nappe = (id, code, name, meta, carrier, n, chamber, lens, spread, cutoff, layers, note) =>
  C(id, code, name, meta, '1.0', 'five-voice field', { carrier, ...P, suiteId: `nappe-${n}`, chamber, lens, spread, cutoff, layers }, note);
export const NAPPES = [
  nappe('np-halo', 'NAP-01', 'HALO', 'C · one luminous object', 130.81, 1, 'shimmer', 4, 0.8, 3200, [],
    'Five voices on C holding one bright chord that opens and closes.'),
  nappe('np-estuaire', 'NAP-02', 'ESTUAIRE', 'A♭ · two shores', 207.65, 2, 'glass', 6, 0.75, 2600, [['lake-lapping', 0.28]],
    'Five voices moving between two chords on A flat, with lapping water.'),
  nappe('np-orbite', 'NAP-03', 'ORBITE', 'G · suspended circulation', 98.00, 3, 'deep', 3, 0.6, 1800, [],
    'Suspended chords on G circling without settling.'),
  nappe('np-nacre', 'NAP-04', 'NACRE', 'E · close inner movement', 164.81, 4, 'glass', 2, 0.7, 2800, [],
    'Close-voiced chords on E where only the inner voices move.'),
  nappe('np-horizon', 'NAP-05', 'HORIZON', 'B♭ · open fifths', 116.54, 5, 'deep', 1, 0.85, 2000, [],
    'Open fifths on B flat, wide and low.'),
  nappe('np-lichen', 'NAP-06', 'LICHEN', 'F · slow organic drift', 174.61, 6, 'grain', 5, 0.65, 2200, [['wind-trees', 0.3]],
    'A slow drift of chords on F with wind in the trees.'),
  nappe('np-parhelie', 'NAP-07', 'PARHÉLIE', 'D♭ · three suns', 138.59, 7, 'shimmer', 4, 0.85, 3400, [],
    'Three bright chords on D flat, each blooming in turn.'),
  nappe('np-dormance', 'NAP-08', 'DORMANCE', 'A · almost silence', 110.00, 8, 'deep', 1, 0.5, 1400, [],
    'Very quiet, dark chords on A that hardly move.'),
  nappe('np-meridien', 'NAP-09', 'MÉRIDIEN', 'E♭ · parallel light', 155.56, 9, 'glass', 7, 0.8, 2600, [],
    'Chords on E flat moving in parallel.'),
  nappe('np-source', 'NAP-10', 'SOURCE', 'C♯ · upward without arrival', 138.59, 10, 'glass', 6, 0.7, 2400, [['water-trickle', 0.26]],
    'Chords on C sharp that climb and never arrive, with a trickle of water.'),
];

// [ref, code, name, meta, rev, tier]
export const EXPERIENCE_TONES = [
  ['deep-delta', 'SIG-01', 'DELTA', '2 Hz', '1.2', 'entrainment · headphones'],
  ['theta', 'SIG-02', 'THETA', '6 Hz', '1.2', 'entrainment · headphones'],
  ['flow', 'SIG-03', '8 HZ', 'α–θ border', '1.0', 'entrainment · headphones'],
  ['alpha', 'SIG-04', 'ALPHA', '10 Hz', '1.1', 'entrainment · headphones'],
  ['concentration', 'SIG-05', 'BETA', '14 Hz', '1.0', 'entrainment · headphones'],
  ['focus-beta', 'SIG-06', 'BETA', '20 Hz', '1.0', 'entrainment · headphones'],
  ['schumann', 'SIG-07', '7.83 HZ', 'Schumann', '1.0', 'tradition · labeled, not calibrated'],
  ['manifestation', 'SIG-08', '528 HZ', 'MI', '1.0', 'tradition · no known mechanism'],
  ['aigu', 'SIG-09', 'AIGU', 'high register', '1.0', 'sensation · not a mechanism'],
];
export const EXPERIENCE_RESEARCH = [
  ['gamma-40', 'RES-02', 'GAMMA', '40 Hz · binaural', '1.2', 'neurostimulation research · NOT a wellness or relaxation claim'],
];

// The séance protocols in their composer's order, with the display notes shown beside them.
export const COMPOSITION_PROTOCOLS = [
  { id: 'descente', name: 'DESCENTE', note: 'the long exhale — the beat drifts α→θ, the field settles' },
  { id: 'immobile', name: 'IMMOBILE', note: 'stillness study — a steady θ field, almost nothing moves' },
  { id: 'aube', name: 'AUBE', note: 'activation, gently — the beat climbs θ→β, the field brightens' },
  { id: 'continuum', name: 'CONTINUUM', note: 'held attention — a level α line' },
  { id: 'sommeil', name: 'SOMMEIL', note: 'a descent toward delta — the sleep-onset entrainment technique (α→θ→δ); promising, not proven' },
  { id: 'genus', name: 'GENUS', note: '40 Hz — the most-studied sensory line (GENUS lineage); a binaural analog, promising, not proven' },
];

export const SOURCES = {
  'cf-signal40': [
    'Iaccarino et al. (2016), Gamma frequency entrainment attenuates amyloid load and modifies microglia. Nature 540.',
    'Martorell et al. (2019), Multi-sensory gamma stimulation ameliorates Alzheimer’s-associated pathology and improves cognition. Cell 177.',
    'Chan et al. (2022), Gamma frequency sensory stimulation in mild probable Alzheimer’s dementia patients: results of feasibility and pilot studies. PLOS ONE 17.',
    'Soula et al. (2023), Forty-hertz light stimulation does not entrain native gamma oscillations or suppress amyloid-β in mouse brains. Nature Neuroscience 26.',
  ],
  'xp-gamma-40': [
    'Oster (1973), Auditory beats in the brain. Scientific American 229.',
    'Garcia-Argibay, Santed & Reales (2019), Efficacy of binaural auditory beats in cognition, anxiety, and pain perception: a meta-analysis. Psychological Research 83.',
    'Ingendoh, Posny & Heine (2023), Binaural beats to entrain the brain? A systematic review of the effects of binaural beat stimulation on brain oscillatory activity. PLOS ONE 18.',
  ],
};

export const LAUNCH_DISCOVERY = {
  'cf-aube': ['MOVING', 'NATURAL', 'OPEN, BRIGHT', 'REST, READING'],
  'cf-orage': ['INTENSE', 'NATURAL, TEXTURAL', 'DEEP', 'MOVEMENT, EXPLORATION'],
  'ri-copper-dome': ['MOVING', 'NATURAL', 'OPEN, BRIGHT', 'READING, GROUP SESSION'],
  'ri-stone-chapel': ['LOW', 'NATURAL, TEXTURAL', 'INTIMATE, DEEP', 'REST, GROUP SESSION'],
  'ri-glass-glacier': ['LOW', 'NATURAL, TEXTURAL', 'OPEN, BRIGHT', 'REST, EXPLORATION'],
  'ri-rain-atrium': ['MOVING', 'NATURAL, TEXTURAL', 'INTIMATE, BRIGHT', 'READING, GROUP SESSION'],
  'dr-cristal': ['LOW', 'HARMONIC, TEXTURAL', 'OPEN, BRIGHT', 'REST, READING'],
  'np-dormance': ['STILL', 'HARMONIC', 'INTIMATE, DEEP', 'REST'],
  'np-halo': ['STILL', 'HARMONIC', 'OPEN, BRIGHT', 'REST, GROUP SESSION'],
  'cf-pink': ['STILL', 'SIGNAL', 'INTIMATE', 'REST, READING'],
  'cf-sub': ['INTENSE', 'SIGNAL', 'DEEP', 'MOVEMENT, EXPLORATION'],
  'ins-prophet-choir': ['LOW', 'INSTRUMENTAL', 'DEEP', 'GROUP SESSION, EXPLORATION'],
};
