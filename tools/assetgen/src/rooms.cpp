// Room textures: each starts at once and dies away, so shaped as an impulse it gives the
// convolver a room of its own colour — bells, dark air, grains, a bright bloom.
#include "rooms.hpp"

#include <stdexcept>

#include "events.hpp"

namespace ulma {
namespace {

constexpr double ROOM_SECONDS = 6.5;

// Each partial is given the time left after its start, so its tail ends with the buffer instead of
// wrapping onto the onset. Higher partials are weaker and shorter: at k = 5 the decay is a quarter
// of tau and the gain is 0.25 / 6, about 0.042.
Signal bells(Rng& rng, size_t n) {
  Signal x(n, 0);
  const double chord[] = {523.25, 659.25, 783.99, 987.77, 1174.66};
  const double ratios[] = {1.0, 2.01, 2.76, 4.07, 5.43, 8.93};
  for (double f : chord) {
    const double t0 = rng.range(0, 0.22), tau = rng.range(1.2, 2.4);
    for (int k = 0; k < 6; ++k) {
      const double fk = f * ratios[k] * (1 + rng.range(-0.002, 0.002)), tk = tau / (1 + 0.6 * k);
      const double len = ROOM_SECONDS - t0;
      Signal p = tone_event(
          len, [=](double) { return fk; }, [=](double u) { return ad_env(u, len, 0.001, tk); });
      add_wrapped(x, static_cast<long>(t0 * SR), p, 0.25 / (1 + k));
    }
  }
  return x;
}

Signal decaying_noise(Rng& rng, size_t n, double slope, double lo, double hi, double tau,
                      double attack) {
  Signal x = coloured_noise(n, rng, slope, lo, hi);
  // The level is set before the envelope, so -12 describes the steady noise and not the faded
  // result.
  normalise(x, -12);
  for (size_t i = 0; i < n; ++i)
    x[i] =
        static_cast<float>(x[i] * ad_env(static_cast<double>(i) / SR, ROOM_SECONDS, attack, tau));
  return x;
}

Signal grains(Rng& rng, size_t n) {
  Signal x(n, 0);
  // The spacing argument grows with t, from 0.004 at the start to 0.104 at 5 s, so a dense spray
  // thins out. Stopping 0.1 s early leaves room for the longest grain, 0.06 s.
  for (double t = 0; t < ROOM_SECONDS - 0.1; t += rng.exponential(0.004 + 0.02 * t)) {
    // Pitch is spread evenly by ratio from 300 to 4200 Hz; a draw of 0.5 gives about 1122 Hz.
    const double d = rng.range(0.01, 0.06), f = 300 * std::pow(14.0, rng.uniform());
    Signal g = tone_event(
        d, [=](double) { return f; }, [=](double u) { return 0.5 - 0.5 * std::cos(TAU * u / d); });
    add_wrapped(x, static_cast<long>(t * SR), g, 0.3 * std::exp(-t / 1.6) * rng.range(0.3, 1.0));
  }
  return x;
}

Signal bloom(Rng& rng, size_t n) {
  Signal src = decaying_noise(rng, n, 0, 200, 16000, 1.9, 0.35);
  Signal x(n, 0);
  for (double f : {880.0, 1318.5, 1760.0, 2637.0, 3520.0, 5274.0}) {
    Signal r = src;
    // A new filter for each band starts with clear state, and each band filters its own copy of
    // src.
    Biquad bp = Biquad::bandpass(f * (1 + rng.range(-0.003, 0.003)), 45);
    for (auto& v : r) v = bp(v);
    mix_into(x, r, 2.2 / std::sqrt(f / 880.0));
  }
  Signal air = src;
  Biquad hp = Biquad::highpass(4000, 0.7);
  for (auto& v : air) v = hp(v);
  mix_into(x, air, 0.04);
  return x;
}

}  // namespace

const std::vector<std::string>& room_ids() {
  static const std::vector<std::string> ids = {"glass", "deep", "grain", "shimmer"};
  return ids;
}

Audio make_room(const std::string& id) {
  const size_t n = static_cast<size_t>(ROOM_SECONDS * SR);
  Audio a;
  for (int c = 0; c < 2; ++c) {
    // The channel is part of the seed, so left and right draw different textures while each
    // repeats from run to run.
    Rng rng("room-" + id + (c ? "-right" : "-left"));
    Signal x;
    if (id == "glass") {
      x = bells(rng, n);
      mix_into(x, decaying_noise(rng, n, -1.5, 800, 12000, 0.9, 0.002), 0.08);
    } else if (id == "deep") {
      x = decaying_noise(rng, n, -5, 30, 900, 1.7, 0.004);
      mix_into(x, decaying_noise(rng, n, -6, 40, 220, 2.6, 0.3), 0.6);
    } else if (id == "grain") {
      x = grains(rng, n);
    } else if (id == "shimmer") {
      x = bloom(rng, n);
    } else {
      throw std::invalid_argument("unknown room: " + id);
    }
    a.ch.push_back(std::move(x));
  }
  // One shared peak keeps the balance between the channels; the 1e-9 floor prevents division by
  // zero on silence.
  double p = std::max(peak(a.ch[0]), peak(a.ch[1]));
  for (auto& c : a.ch) scale(c, db(-1.0) / std::max(p, 1e-9));
  return a;
}

}  // namespace ulma
