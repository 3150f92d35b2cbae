// The analogue-style pads and struck takes: detuned band-limited saw and pulse voices through a
// four-pole ladder low-pass with slow LFOs. Pads sit exactly on their anchor pitch (oscillators on
// whole-cycle frequencies of the 60 s loop) and are rendered twice round so the filter state joins.
#include "bank.hpp"
#include "events.hpp"

namespace ulma {
namespace {

double blep(double p, double dt) {
  if (p < dt) {
    p /= dt;
    return p + p - p * p - 1;
  }
  if (p > 1 - dt) {
    p = (p - 1) / dt;
    return p * p + p + p + 1;
  }
  return 0;
}

struct Osc {
  double phase, hz;
  double step_saw() {
    const double dt = hz / SR, v = 2 * phase - 1 - blep(phase, dt);
    advance(dt);
    return v;
  }
  double step_pulse(double width) {
    const double dt = hz / SR;
    double v = phase < width ? 1 : -1;
    v += blep(phase, dt) - blep(std::fmod(phase + 1 - width, 1.0), dt);
    advance(dt);
    return v - (2 * width - 1);
  }
  void advance(double dt) {
    phase += dt;
    if (phase >= 1) phase -= 1;
  }
};

struct Ladder {
  double s[4] = {0, 0, 0, 0};
  double run(double in, double hz, double res) {
    const double g = 1 - std::exp(-TAU * std::min(hz, SR * 0.4) / SR);
    const double x = std::tanh(in - 4 * res * s[3]);
    s[0] += g * (x - s[0]);
    s[1] += g * (s[0] - s[1]);
    s[2] += g * (s[1] - s[2]);
    s[3] += g * (s[2] - s[3]);
    return s[3];
  }
};

// Detune in Hz that keeps whole cycles over the loop (at least one cycle per loop).
double detune_hz(double hz, double cents, double loop_s) {
  return std::max(1.0, std::round(hz * (std::pow(2.0, cents / 1200.0) - 1) * loop_s)) / loop_s;
}

}  // namespace

Signal prophet_pad(const std::string& stem, double hz, size_t n, bool second) {
  Rng rng(stem);
  const double loop_s = static_cast<double>(n) / SR;
  const double f = loop_freq(hz, loop_s);
  const double d = detune_hz(f, second ? 6.0 : 4.0, loop_s);
  // The voices start so that they meet in phase in the middle of the loop: their slow beating
  // crests there, where a pitch reader listens.
  const double mid = loop_s / 2;
  auto aligned = [mid](double hz) {
    double p = -hz * mid;
    return p - std::floor(p);
  };
  std::vector<Osc> saws = {{aligned(f - d), f - d}, {aligned(f + d), f + d}};
  if (second) saws.push_back({aligned(f), f});
  // A pulse of width w has its fundamental's crest at phase w/2, a saw at 3/4: offset the pulse
  // (width 0.33 at mid) so their fundamentals add there instead of cancelling.
  Osc pulse{std::fmod(aligned(f) + 0.585, 1.0), f};
  const double lfo1 = loop_freq(second ? 1.0 / 12 : 1.0 / 15, loop_s);
  const double lfo2 = loop_freq(second ? 1.0 / 30 : 1.0 / 20, loop_s);
  const double lfo3 = loop_freq(1.0 / 7.5, loop_s);
  const double base = std::min(2600.0, f * (second ? 5.5 : 4.5) + (second ? 700 : 600));
  // Every LFO crests there too; elsewhere the pad keeps moving.
  auto crest = [mid](double hz) { return std::numbers::pi / 2 - TAU * hz * mid; };
  const double ph1 = crest(lfo1), ph2 = crest(lfo2), ph3 = crest(lfo3);
  const double res = second ? 0.45 : 0.32;
  Ladder lad;
  Signal x(n);
  for (size_t k = 0; k < 2 * n; ++k) {
    const size_t i = k % n;
    const double t = static_cast<double>(i) / SR;
    const double m1 = std::sin(TAU * lfo1 * t + ph1), m2 = std::sin(TAU * lfo2 * t + ph2);
    double v = 0;
    for (auto& o : saws) v += o.step_saw();
    v /= static_cast<double>(saws.size());
    const double width = 0.5 - 0.17 * (0.5 + 0.5 * std::sin(TAU * lfo3 * t + ph3));
    v = 0.7 * v + (second ? 0.45 : 0.35) * pulse.step_pulse(width);
    const double cut = base * (1 + 0.35 * m1 + 0.2 * m2);
    const double y = lad.run(v * 0.8, cut, res) * (1 + 0.06 * m2);
    if (k >= n) x[i] = static_cast<float>(y);
  }
  normalise(x, -18, -1.5);
  return x;
}

Signal prophet_air(size_t n) {
  Rng rng("prophet_noise");
  const double loop_s = static_cast<double>(n) / SR;
  Signal src = coloured_noise(n, rng, -1.5, 40, 16000);
  normalise(src, -10);
  const double lfo1 = loop_freq(1.0 / 10, loop_s), lfo2 = loop_freq(1.0 / 4, loop_s);
  Ladder lad;
  Signal x(n);
  for (size_t k = 0; k < 2 * n; ++k) {
    const size_t i = k % n;
    const double t = static_cast<double>(i) / SR;
    const double cut =
        500 * std::pow(6.0, 0.5 + 0.4 * std::sin(TAU * lfo1 * t) + 0.1 * std::sin(TAU * lfo2 * t));
    const double y = lad.run(src[i], cut, 0.55);
    if (k >= n) x[i] = static_cast<float>(y);
  }
  normalise(x, -26, -3);
  return x;
}

Signal prophet_strike(const std::string& stem, double hz, size_t n) {
  Rng rng(stem);
  const double d = hz * (std::pow(2.0, 5 / 1200.0) - 1);
  Osc a{rng.uniform(), hz - d}, b{rng.uniform(), hz + d}, p{rng.uniform(), hz};
  const double len = static_cast<double>(n) / SR;
  const double tau = 1.0 + 0.8 * std::sqrt(65.41 / hz);
  Ladder lad;
  Signal x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    const double v = 0.5 * (a.step_saw() + b.step_saw()) * 0.7 + 0.35 * p.step_pulse(0.42);
    const double cut = hz * 2 + (hz * 9 + 2200) * std::exp(-t / 0.22);
    x[i] = static_cast<float>(lad.run(v * 0.9, cut, 0.3) * ad_env(t, len, 0.002, tau));
  }
  const double pk = peak(x);
  if (pk > 0) scale(x, db(-3) / pk);
  return x;
}

}  // namespace ulma
