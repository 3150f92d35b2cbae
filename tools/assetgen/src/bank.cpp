/*
 * Holds the table of layers, derives from it the list of sounds to encode, and routes a file stem
 * to the generator that makes it. The layer table is the source: the sound list takes stems,
 * lengths and loop flags from its file and group fields, then adds four struck takes that have no
 * layer. A request for a sound looks up its length in that list and its pitch in a separate map,
 * then picks a generator by stem prefix or, failing that, by layer group. The file names, the
 * group strings and the pitch keys therefore have to agree with one another. The tables are built
 * once and stay constant afterwards.
 */
#include "bank.hpp"

#include <map>
#include <stdexcept>

namespace ulma {
namespace {

// Origin texts shared by the layers of a family. They go into the fifth field of a Layer row, so
// changing one changes that line for the whole family.
const char* const O_NOISE = "synthesised · ULMA · spectral noise";
const char* const O_TERRAIN = "synthesised · ULMA · modelled landscape";
const char* const O_OCEAN = "synthesised · ULMA · modelled sea";
const char* const O_ELSE = "synthesised · ULMA · imagined sonification";
const char* const O_PAD = "synthesised · ULMA · analogue-style pad model";
const char* const O_PIANO = "synthesised · ULMA · additive piano model";

// Anchor frequencies of the pitched stems (the pads and takes sound exactly these pitches).
const std::map<std::string, double> PITCH = {
    {"prophet_sub", 32.70},          {"prophet_grave", 65.41},
    {"prophet_bas", 130.81},         {"prophet_haut", 261.63},
    {"prophet_aigu", 523.25},        {"prophet_strike_sub", 32.70},
    {"prophet_strike_grave", 65.41}, {"prophet_strike_med", 130.81},
    {"prophet_strike_aigu", 523.25}, {"prophet2_sub", 32.70},
    {"prophet2_basse", 65.46},       {"prophet2_basmed", 130.83},
    {"prophet2_hautmed", 261.80},    {"prophet2_aigu", 523.88},
    {"steinway_c2", 65.65},          {"steinway_c3", 131.19},
    {"steinway_c4", 262.46},         {"steinway_c5", 524.30},
};

}  // namespace

// Builds the table on the first call and returns the same vector from then on, so references and
// pointers into it stay valid while the program runs.
const std::vector<Layer>& bank_layers() {
  // Rows fill Layer by position: id, file, label, group, origin, note, role. All seven are
  // strings, so two swapped fields would still compile. The group text is compared literally
  // further down, and the file name must end in a four-character extension because the stem is cut
  // from it by length.
  static const std::vector<Layer> L = {
      {"pink-soft", "pink_noise_soft.ogg", "PINK", "NOISE", O_NOISE,
       "equal energy per octave — the gentlest mask", ""},
      {"brown-smooth", "brown_noise_smoothed.ogg", "BROWN", "NOISE", O_NOISE,
       "deep, rounded rumble — weight without hiss", ""},
      {"white-flat", "white_noise_flat.ogg", "WHITE", "NOISE", O_NOISE,
       "flat spectrum, kept low — a plain curtain", ""},
      {"blue-bright", "blue_noise_bright.ogg", "BLUE", "NOISE", O_NOISE,
       "rising 3 dB per octave — a bright veil", ""},
      {"violet-air", "violet_noise_air.ogg", "VIOLET", "NOISE", O_NOISE,
       "rising 6 dB per octave — only air at the top", ""},
      {"pulse-14", "pink_noise_14hz_pulse.ogg", "PULSE 14", "NOISE", O_NOISE,
       "pink noise breathing at 14 Hz", ""},
      {"pulse-40", "brown_noise_40hz_pulse.ogg", "PULSE 40", "NOISE", O_NOISE,
       "brown noise flickering at 40 Hz", ""},
      {"breath-swell", "brown_noise_6bpm_breath_clock_swell.ogg", "SWELL 6", "NOISE", O_NOISE,
       "brown noise swelling six times a minute", ""},
      {"dawn-chorus", "dawn_chorus.ogg", "DAWN CHORUS", "TERRAIN", O_TERRAIN,
       "seeded songbirds over a faint morning bed", ""},
      {"loon", "loon.ogg", "LOON", "TERRAIN", O_TERRAIN, "long calls across still water", ""},
      {"lake-lapping", "lake_lapping.ogg", "LAKE", "TERRAIN", O_TERRAIN,
       "small waves against a shore", ""},
      {"water-trickle", "water_trickle.ogg", "TRICKLE", "TERRAIN", O_TERRAIN,
       "a thin stream of bubbling water", ""},
      {"wind-trees", "wind_trees.ogg", "WIND", "TERRAIN", O_TERRAIN, "gusts moving through leaves",
       ""},
      {"thunder-rain", "thunder_rain.ogg", "ORAGE", "TERRAIN", O_TERRAIN,
       "steady rain with distant thunder", ""},
      {"singing-ice", "singing_ice.ogg", "SINGING ICE", "TERRAIN", O_TERRAIN,
       "dispersive chirps of a frozen lake", ""},
      {"blue-whale", "blue_whale.ogg", "BLUE WHALE", "OCEAN", O_OCEAN,
       "slow, very low moans in dark water", ""},
      {"whales-dolphins", "whales_dolphins.ogg", "POD", "OCEAN", O_OCEAN,
       "moans, whistles and clicks of a passing pod", ""},
      {"dolphin", "dolphin.ogg", "DOLPHIN", "OCEAN", O_OCEAN, "bright whistles and click trains",
       ""},
      {"mars-wind", "mars_wind.ogg", "MARS WIND", "ELSEWHERE", O_ELSE,
       "thin, dark wind as a lander might hear it", ""},
      {"marsquake", "marsquake.ogg", "MARSQUAKE", "ELSEWHERE", O_ELSE,
       "low seismic rumbles, sped into hearing", ""},
      {"ganymede", "ganymede.ogg", "GANYMEDE", "ELSEWHERE", O_ELSE,
       "gliding radio whistles of a moon's field", ""},
      {"insight-dinks", "insight_dinks.ogg", "DINKS", "ELSEWHERE", O_ELSE,
       "small metallic ticks of a cooling lander", ""},
      {"jwst-carina", "jwst_carina.ogg", "CARINA", "ELSEWHERE", O_ELSE,
       "a nebula read as an additive pad", ""},
      {"jwst-ring", "jwst_ring.ogg", "S. RING", "ELSEWHERE", O_ELSE,
       "a ring of bright partials circling slowly", ""},
      {"prophet-sub", "prophet_sub.ogg", "PRO · C1", "PROPHET", O_PAD, "pad at C1 (32.70 Hz)", ""},
      {"prophet-grave", "prophet_grave.ogg", "PRO · C2", "PROPHET", O_PAD, "pad at C2 (65.41 Hz)",
       ""},
      {"prophet-bas", "prophet_bas.ogg", "PRO · C3", "PROPHET", O_PAD, "pad at C3 (130.81 Hz)", ""},
      {"prophet-haut", "prophet_haut.ogg", "PRO · C4", "PROPHET", O_PAD, "pad at C4 (261.63 Hz)",
       ""},
      {"prophet-aigu", "prophet_aigu.ogg", "PRO · C5", "PROPHET", O_PAD, "pad at C5 (523.25 Hz)",
       ""},
      {"prophet-noise", "prophet_noise.ogg", "PRO · AIR", "PROPHET", O_PAD,
       "the pad model's filtered noise source", ""},
      {"prophet2-sub", "prophet2_sub.ogg", "PRO II · C1", "PROPHET II", O_PAD,
       "second pad voice at C1 (32.70 Hz)", ""},
      {"prophet2-basse", "prophet2_basse.ogg", "PRO II · C2", "PROPHET II", O_PAD,
       "second pad voice at C2 (65.46 Hz)", ""},
      {"prophet2-basmed", "prophet2_basmed.ogg", "PRO II · C3", "PROPHET II", O_PAD,
       "second pad voice at C3 (130.83 Hz)", ""},
      {"prophet2-hautmed", "prophet2_hautmed.ogg", "PRO II · C4", "PROPHET II", O_PAD,
       "second pad voice at C4 (261.80 Hz)", ""},
      {"prophet2-aigu", "prophet2_aigu.ogg", "PRO II · C5", "PROPHET II", O_PAD,
       "second pad voice at C5 (523.88 Hz)", ""},
      {"steinway-c2", "steinway_c2.ogg", "STEINWAY · C2", "STEINWAY", O_PIANO, "piano model, C2",
       "played"},
      {"steinway-c3", "steinway_c3.ogg", "STEINWAY · C3", "STEINWAY", O_PIANO, "piano model, C3",
       "played"},
      {"steinway-c4", "steinway_c4.ogg", "STEINWAY · C4", "STEINWAY", O_PIANO, "piano model, C4",
       "played"},
      {"steinway-c5", "steinway_c5.ogg", "STEINWAY · C5", "STEINWAY", O_PIANO, "piano model, C5",
       "played"},
  };
  return L;
}

// Derived from bank_layers() on first use, so a new layer row gets its sound entry without a
// second edit. Length and looping follow from the group alone, except for prophet_noise.
const std::vector<Sound>& bank_sounds() {
  static const std::vector<Sound> S = [] {
    std::vector<Sound> s;
    for (const auto& l : bank_layers()) {
      // Drops ".ogg": "pink_noise_soft.ogg" gives "pink_noise_soft". The stem comes from the file
      // and not from the id, which is spelled differently ("pink-soft").
      const std::string stem = l.file.substr(0, l.file.size() - 4);
      // Piano notes are one-shots of 9 s. The pads loop over 60 s, while the pad family's noise
      // source loops over 20 s like the noise, landscape, sea and space layers.
      if (l.group == "STEINWAY")
        s.push_back({stem, 9.0, false});
      else if (l.group == "PROPHET" || l.group == "PROPHET II")
        s.push_back({stem, stem == "prophet_noise" ? 20.0 : 60.0, true});
      else
        s.push_back({stem, 20.0, true});
    }
    // The struck takes have no manifest row, so they are added by hand. Each name also needs an
    // entry in PITCH, which make_sound reads for it.
    for (const char* t : {"prophet_strike_sub", "prophet_strike_grave", "prophet_strike_med",
                          "prophet_strike_aigu"})
      s.push_back({t, 6.0, false});
    return s;
  }();
  return S;
}

// Linear search by exact stem, without the extension. The result points into the static list, so
// the caller must not free it; an unknown stem gives nullptr.
const Sound* find_sound(const std::string& stem) {
  for (const auto& s : bank_sounds())
    if (s.stem == stem) return &s;
  return nullptr;
}

// The order of the tests matters, because some prefixes contain others and the pitch is read only
// in the branches that need one.
Signal make_sound(const std::string& stem) {
  const Sound* s = find_sound(stem);
  if (!s) throw std::invalid_argument("unknown sound: " + stem);
  // Length in samples at 48000 Hz: a 20 s loop has 960000, a 60 s pad 2880000 and a 9 s piano note
  // 432000.
  const size_t n = static_cast<size_t>(s->seconds * SR);
  // Most stems have no pitch, so this may be the end iterator. It may be dereferenced only in
  // branches whose stems are listed in PITCH; a new pad, strike or piano stem needs its entry
  // there first.
  const auto pitch = PITCH.find(stem);
  // Must come before the "prophet_" test below, which this stem also matches, since it has no
  // entry in PITCH.
  if (stem == "prophet_noise") return prophet_air(n);
  // Also ahead of the "prophet_" test, or the strikes would be rendered as sustained pads.
  if (stem.rfind("prophet_strike", 0) == 0) return prophet_strike(stem, pitch->second, n);
  // "prophet2_" and "prophet_" differ at the eighth character, so these two tests can't catch each
  // other's stems. The last argument selects the second pad model.
  if (stem.rfind("prophet2_", 0) == 0) return prophet_pad(stem, pitch->second, n, true);
  if (stem.rfind("prophet_", 0) == 0) return prophet_pad(stem, pitch->second, n, false);
  if (stem.rfind("steinway_", 0) == 0) return piano_note(stem, pitch->second, n);
  // What is left is told apart by its layer's group, found through the file name.
  for (const auto& l : bank_layers()) {
    if (l.file != stem + ".ogg") continue;
    if (l.group == "NOISE") return noise_sound(stem, n);
    if (l.group == "ELSEWHERE") return space_sound(stem, n);
    // Takes the remaining groups, TERRAIN and OCEAN. A layer with a new group name would also end
    // up here unless it gets its own test above.
    return nature_sound(stem, n);
  }
  // Guards against a stem that was added to the sound list with neither a prefix handled above nor
  // a layer of its own.
  throw std::invalid_argument("no generator for: " + stem);
}

}  // namespace ulma
