// Listening excerpts: short stereo mixes of our own bank layers with fades at both ends.
#include <stdexcept>

#include "bank.hpp"
#include "rooms.hpp"

namespace ulma {
namespace {

// Mixes looping bank sounds into 24-second stereo excerpts. The recipe table is the single source:
// excerpt_ids takes its names from it, and make_excerpt looks a recipe up, sums its layers, fades
// both ends and then sets the level.
constexpr double EXCERPT_SECONDS = 24.0;

// Pan runs from -1 for left to 1 for right. The delay applies to the right channel alone.
struct Part {
  const char* stem;
  double gain_db, pan, delay_ms;
};

const std::vector<std::pair<std::string, std::vector<Part>>>& recipes() {
  static const std::vector<std::pair<std::string, std::vector<Part>>> R = {
      {"first-light",
       {{"dawn_chorus", 0, 0.35, 0},
        {"lake_lapping", -4, -0.4, 7},
        {"prophet_haut", -13, 0, 11},
        {"pink_noise_soft", -14, 0, 17}}},
      {"deep-water",
       {{"blue_whale", 0, -0.2, 0},
        {"whales_dolphins", -5, 0.4, 9},
        {"brown_noise_smoothed", -10, 0, 13},
        {"prophet_sub", -9, 0, 0}}},
      {"ice-night",
       {{"singing_ice", 0, -0.3, 0},
        {"jwst_ring", -6, 0.3, 12},
        {"mars_wind", -8, 0, 5},
        {"violet_noise_air", -18, 0, 19}}},
      {"carina-drift",
       {{"jwst_carina", 0, 0, 0},
        {"ganymede", -5, 0.45, 8},
        {"prophet2_basmed", -10, -0.2, 14},
        {"water_trickle", -16, -0.5, 3}}},
  };
  return R;
}

}  // namespace

const std::vector<std::string>& excerpt_ids() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> v;
    for (const auto& r : recipes()) v.push_back(r.first);
    return v;
  }();
  return ids;
}

Audio make_excerpt(const std::string& id) {
  const size_t n = static_cast<size_t>(EXCERPT_SECONDS * SR);
  for (const auto& [name, parts] : recipes()) {
    if (name != id) continue;
    Audio a;
    a.ch.assign(2, Signal(n, 0));
    for (const auto& p : parts) {
      const Signal src = make_sound(p.stem);
      // Equal-power panning: cos and sin of one angle keep the summed power constant. Pan 0 gives
      // about 0.71 on both sides; pan 0.35 gives about 0.49 left and 0.87 right.
      const double g = db(p.gain_db), th = (p.pan + 1) * std::numbers::pi / 4;
      const size_t delay = static_cast<size_t>(p.delay_ms * SR / 1000);
      for (size_t i = 0; i < n; ++i) {
        // The layers loop seamlessly, so reading past their end wraps.
        a.ch[0][i] += static_cast<float>(src[i % src.size()] * g * std::cos(th));
        // Adding the size before subtracting keeps the unsigned index from dropping below zero.
        // With size 1000 and delay 300, i = 0 reads sample 700, the loop's tail.
        a.ch[1][i] += static_cast<float>(src[(i + src.size() - delay % src.size()) % src.size()] *
                                         g * std::sin(th));
      }
    }
    const double fade = 2.0;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / SR, r = EXCERPT_SECONDS - t;
      // Raised-cosine fades: the gain is 0 at the start, 0.5 after one second and 1 after two,
      // mirrored at the end.
      const double g = (t < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / fade) : 1.0) *
                       (r < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * r / fade) : 1.0);
      a.ch[0][i] = static_cast<float>(a.ch[0][i] * g);
      a.ch[1][i] = static_cast<float>(a.ch[1][i] * g);
    }
    // Measured after the fades and across both channels, so one factor sets the peak without
    // shifting the stereo balance. The floor avoids dividing by zero for a silent mix.
    const double pk = std::max(peak(a.ch[0]), peak(a.ch[1]));
    for (auto& c : a.ch) scale(c, db(-1.5) / std::max(pk, 1e-9));
    return a;
  }
  throw std::invalid_argument("unknown excerpt: " + id);
}

}  // namespace ulma
