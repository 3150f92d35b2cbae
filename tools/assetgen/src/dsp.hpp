// Building blocks of the sound generators. Every loop is built circularly (events wrap, filters
// run twice round), so the last sample leads into the first exactly as inside the loop.
#pragma once
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <vector>

#include "rng.hpp"

namespace ulma {

constexpr int SR = 48000;
constexpr double TAU = 2 * std::numbers::pi;
using Signal = std::vector<float>;

// Periodic noise with magnitude `mag(hz)` per bin and seeded phases; exactly loopable.
Signal spectral_noise(size_t n, Rng& rng, const std::function<double(double)>& mag);
// Common colours: slope in dB per octave (pink −3, brown −6, blue +3, violet +6).
Signal coloured_noise(size_t n, Rng& rng, double slope_db_oct, double lo_hz, double hi_hz);

// A frequency whose whole number of cycles fits the loop, so an oscillator at it loops exactly.
inline double loop_freq(double hz, double loop_seconds) {
  return std::max(1.0, std::round(hz * loop_seconds)) / loop_seconds;
}

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  static Biquad lowpass(double hz, double q);
  static Biquad highpass(double hz, double q);
  static Biquad bandpass(double hz, double q);  // 0 dB peak
  static Biquad peak(double hz, double q, double db);
  float operator()(float x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return static_cast<float>(y);
  }
};

// State-variable filter with per-sample cutoff (topology-preserving form, stable under modulation).
struct Svf {
  double ic1 = 0, ic2 = 0;
  struct Out {
    double low, band, high;
  };
  Out run(double x, double hz, double q) {
    const double g = std::tan(std::numbers::pi * std::min(hz, SR * 0.45) / SR);
    const double k = 1.0 / q;
    const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return {v2, v1, x - k * v1 - v2};
  }
};

// Runs a stateful per-sample process twice round the loop and keeps the second pass, so the
// filter state at the end matches the state the loop starts from.
void circular(Signal& x, const std::function<float(float, size_t)>& step);
void circular_biquad(Signal& x, Biquad f);

// Adds `ev` × gain starting at `start`, wrapping past the end of the loop.
void add_wrapped(Signal& loop, long start, const Signal& ev, double gain);

double rms(const Signal& x);
double peak(const Signal& x);
// Scales to the RMS target (dBFS) unless that would push the peak above the ceiling.
void normalise(Signal& x, double rms_db, double ceiling_db = -1.0);
void scale(Signal& x, double g);
void mix_into(Signal& dst, const Signal& src, double g);
inline double db(double v) { return std::pow(10.0, v / 20.0); }

// Smooth periodic modulator in 0..1 made of a few whole-cycle sines (gusts, swells).
struct Wander {
  struct Part {
    double hz, phase, weight;
  };
  std::vector<Part> parts;
  Wander(Rng& rng, double loop_s, double min_hz, double max_hz, int count);
  double at(double t) const;
};

}  // namespace ulma
