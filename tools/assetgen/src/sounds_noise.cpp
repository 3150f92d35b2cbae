// The NOISE group: colours shaped over the whole loop, and their pulsed and swelling variants.
// Every modulator runs a whole number of cycles per loop.
#include <stdexcept>

#include "bank.hpp"

namespace ulma {
namespace {

double seconds(size_t n) { return static_cast<double>(n) / SR; }

// Raised-cosine pulse train, depth 0..1, `shape` > 1 narrows the pulse.
void pulse(Signal& x, double hz, double depth, double shape) {
  const double f = loop_freq(hz, seconds(x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    const double c = 0.5 + 0.5 * std::cos(TAU * f * static_cast<double>(i) / SR);
    x[i] = static_cast<float>(x[i] * (1 - depth + depth * std::pow(c, shape)));
  }
}

}  // namespace

Signal noise_sound(const std::string& stem, size_t n) {
  Rng rng(stem);
  Signal x;
  if (stem == "pink_noise_soft") {
    x = coloured_noise(n, rng, -3.0, 28, 9000);
    normalise(x, -21);
  } else if (stem == "brown_noise_smoothed") {
    x = coloured_noise(n, rng, -6.0, 30, 2400);
    normalise(x, -19);
  } else if (stem == "white_noise_flat") {
    x = coloured_noise(n, rng, 0.0, 20, 18000);
    normalise(x, -26);
  } else if (stem == "blue_noise_bright") {
    x = coloured_noise(n, rng, 3.0, 120, 14000);
    normalise(x, -28);
  } else if (stem == "violet_noise_air") {
    x = coloured_noise(n, rng, 6.0, 400, 13000);
    normalise(x, -30);
  } else if (stem == "pink_noise_14hz_pulse") {
    x = coloured_noise(n, rng, -3.0, 30, 8000);
    pulse(x, 14.0, 0.7, 1.5);
    normalise(x, -22);
  } else if (stem == "brown_noise_40hz_pulse") {
    x = coloured_noise(n, rng, -6.0, 30, 3000);
    pulse(x, 40.0, 0.6, 1.0);
    normalise(x, -20);
  } else if (stem == "brown_noise_6bpm_breath_clock_swell") {
    // Two brown beds, one darker and one opener, crossfaded by a 10 s breath: 4 s in, 6 s out.
    Signal dark = coloured_noise(n, rng, -6.0, 30, 700);
    Signal open = coloured_noise(n, rng, -5.0, 30, 2600);
    normalise(dark, -20);
    normalise(open, -20);
    x.assign(n, 0);
    const double period = seconds(n) / std::round(seconds(n) / 10.0);
    for (size_t i = 0; i < n; ++i) {
      const double ph = std::fmod(static_cast<double>(i) / SR, period) / period;
      const double env = ph < 0.4 ? 0.5 - 0.5 * std::cos(std::numbers::pi * ph / 0.4)
                                  : 0.5 + 0.5 * std::cos(std::numbers::pi * (ph - 0.4) / 0.6);
      x[i] = static_cast<float>(dark[i] * (0.35 + 0.4 * env) + open[i] * 0.75 * env * env);
    }
    normalise(x, -21);
  } else {
    throw std::invalid_argument("not a noise layer: " + stem);
  }
  return x;
}

}  // namespace ulma
