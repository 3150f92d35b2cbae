// The piano anchors: an additive model with stretched (inharmonic) partials, two strings per
// note a fraction of a cent apart, a two-stage decay and a soft hammer thump. The fundamental
// sits exactly on the anchor frequency; each file is levelled so its trim evens the set.
#include <map>

#include "bank.hpp"
#include "events.hpp"

namespace ulma {

Signal piano_note(const std::string& stem, double hz, size_t n) {
  static const std::map<std::string, double> TRIM = {
      {"steinway_c2", -1.9}, {"steinway_c3", -2.2}, {"steinway_c4", 0.0}, {"steinway_c5", 2.2}};
  Rng rng(stem);
  const double len = static_cast<double>(n) / SR;
  const double B = 0.00007 * std::pow(hz / 65.0, 0.5);
  const int count = std::min(48, static_cast<int>(9000 / hz));
  const double strike_pos = 1.0 / 7.3;  // hammer at about 1/7 of the string
  Signal x(n, 0);
  for (int k = 1; k <= count; ++k) {
    const double stretch = std::sqrt((1 + B * k * k) / (1 + B));
    const double fk = k * hz * stretch;
    const double amp = std::pow(static_cast<double>(k), -1.05) *
                       std::fabs(std::sin(std::numbers::pi * k * strike_pos)) *
                       std::exp(-fk / (hz < 200 ? 3500.0 : 5200.0));
    const double tau_fast = 0.5 / (1 + 0.25 * k) * std::sqrt(262 / hz) + 0.05;
    const double tau_slow = (6.5 / (1 + 0.3 * k * k)) * std::pow(262 / hz, 0.35);
    const double cents = (0.12 + 0.03 * k) * (rng.uniform() < 0.5 ? 1 : -1);
    const double split = std::pow(2.0, cents / 1200.0);
    const double ph1 = rng.uniform() * TAU, ph2 = rng.uniform() * TAU;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / SR;
      const double env = 0.65 * std::exp(-t / tau_fast) + 0.35 * std::exp(-t / tau_slow);
      if (env < 1e-5) break;
      const double s = std::sin(TAU * fk * t + ph1) + std::sin(TAU * fk * split * t + ph2);
      x[i] += static_cast<float>(amp * env * s);
    }
  }
  // Hammer thump, fade-in of 1.5 ms and a gentle end.
  Signal thump = noise_burst(rng, 0.04, std::min(hz * 3, 1200.0), 0.7, 0.008);
  add_wrapped(x, 0, thump, 0.35);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    double g = t < 0.0015 ? t / 0.0015 : 1.0;
    if (t > len - 1.0) g *= 0.5 + 0.5 * std::cos(std::numbers::pi * (t - (len - 1.0)));
    x[i] = static_cast<float>(x[i] * g);
  }
  const double pk = peak(x);
  if (pk > 0) scale(x, db(-3.0 - TRIM.at(stem)) / pk);
  return x;
}

}  // namespace ulma
