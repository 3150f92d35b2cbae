// ELSEWHERE layers: imagined sonifications — dark winds, rumbles, radio whistles, ticks and
// additive pads. Tones sit on whole-cycle frequencies so the loops are exactly periodic.
#include <stdexcept>

#include "bank.hpp"
#include "events.hpp"

namespace ulma {
namespace {

double secs(const Signal& x) { return static_cast<double>(x.size()) / SR; }
long at(double t) { return static_cast<long>(t * SR); }

// Dark wind: brown noise through a wandering resonant band, with gusts.
Signal thin_wind(size_t n, Rng& rng, double lo, double hi, double q, double rms_db) {
  Signal src = coloured_noise(n, rng, -6, 15, 2000);
  normalise(src, -12);
  const double loop_s = static_cast<double>(n) / SR;
  Wander centre(rng, loop_s, 0.03, 0.15, 3), gust(rng, loop_s, 0.05, 0.3, 4);
  Signal x(n);
  Svf f;
  // The first pass is thrown away; it leaves the filter in the state it has at the loop's end, so
  // the second joins its own start.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / SR;
      // The centre moves by ratio: between 90 and 420 Hz, a wander value of 0.5 gives about 194
      // Hz.
      const double y = f.run(src[i], lo * std::pow(hi / lo, centre.at(t)), q).band;
      // The unfiltered fifth of the source does not follow the gusts, so a lull still has a floor
      // under it.
      if (pass) x[i] = static_cast<float>(y * (0.25 + 0.75 * gust.at(t)) + src[i] * 0.2);
    }
  }
  normalise(x, rms_db, -3);
  return x;
}

// Sustained partials whose levels wander; each partial on a whole-cycle frequency.
struct Partial {
  double hz, level;
};
// Every partial has its own wander and random phase, so the chord's balance keeps shifting. The
// wander is squared before it scales the level: a value of 0.5 gives a quarter of the level, which
// lets partials sink well back between swells.
Signal additive_pad(size_t n, Rng& rng, const std::vector<Partial>& ps, double min_hz,
                    double max_hz) {
  const double loop_s = static_cast<double>(n) / SR;
  Signal x(n, 0);
  for (const auto& p : ps) {
    const double f = loop_freq(p.hz, loop_s);
    Wander w(rng, loop_s, min_hz, max_hz, 2);
    const double ph = rng.uniform() * TAU;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / SR;
      const double a = w.at(t);
      x[i] += static_cast<float>(p.level * a * a * std::sin(TAU * f * t + ph));
    }
  }
  return x;
}

}  // namespace

Signal space_sound(const std::string& stem, size_t n) {
  Rng rng(stem);
  Signal x;
  if (stem == "mars_wind") {
    x = thin_wind(n, rng, 90, 420, 3.0, -22);
    Signal grit = coloured_noise(n, rng, 0, 2000, 12000);  // fine dust on the mic
    normalise(grit, -50);
    // The wind is already levelled by thin_wind, and this branch does not level again, so the dust
    // stays at its own -50.
    mix_into(x, grit, 1.0);
  } else if (stem == "marsquake") {
    x = thin_wind(n, rng, 40, 160, 2.0, -40);
    for (double t0 : {1.0, 8.5, 14.5}) {
      const double d = rng.range(4.5, 6.0);
      Signal r = coloured_noise(static_cast<size_t>(d * SR), rng, -6, 15, 110);
      normalise(r, -14);
      const double f = rng.range(28, 42);
      for (size_t i = 0; i < r.size(); ++i) {
        const double u = static_cast<double>(i) / SR;
        // The factor bends the phase, not the frequency directly, so the pitch falls by twice the
        // 5 percent: a 40 Hz tone ends at 36 Hz. The envelope covers noise and tone together.
        r[i] = static_cast<float>((r[i] + 0.25 * std::sin(TAU * f * u * (1 - 0.05 * u / d))) *
                                  ad_env(u, d, 0.5, 1.4));
      }
      add_wrapped(x, at(t0 + rng.range(0, 1.5)), r, 1.0);
    }
    normalise(x, -24, -2);
  } else if (stem == "ganymede") {
    x = coloured_noise(n, rng, -1, 900, 6000);
    normalise(x, -40);
    Signal w(n, 0);
    for (int k = 0; k < 22; ++k) {
      const double d = rng.range(0.8, 2.6), f0 = rng.range(900, 3600);
      const double f1 = f0 * rng.range(0.45, 1.9), curve = rng.range(1.0, 3.0);
      Signal s = tone_event(
          d, [=](double u) { return f0 + (f1 - f0) * std::pow(u / d, curve); },
          [=](double u) { return ad_env(u, d, d * 0.25, d * 0.4); }, {1, 0.15});
      add_wrapped(w, at(rng.range(0, secs(w))), s, rng.range(0.03, 0.08));
    }
    // Echoing w before mixing leaves the noise bed dry, and the drone added afterwards stays dry
    // too.
    circular_echo(w, {{0.11, 0.4}, {0.27, 0.25}, {0.5, 0.15}}, 5000);
    mix_into(x, w, 1.0);
    mix_into(x, additive_pad(n, rng, {{110, 0.02}, {165, 0.015}, {220, 0.01}}, 0.05, 0.2), 1.0);
    normalise(x, -25, -3);
  } else if (stem == "insight_dinks") {
    x = thin_wind(n, rng, 60, 250, 2.0, -38);
    for (double t = rng.range(0, 1); t < secs(x); t += rng.exponential(1.3)) {
      const double f = rng.range(1400, 5200);
      // The upper partials sit at drawn ratios and are made as separate tones, so each can have
      // its own decay. With tau = 0.1 the three decays are 0.1, 0.06 and 0.04 s, so the strike
      // starts bright and ends on its lowest tone.
      const double r1 = rng.range(1.9, 2.3), r2 = rng.range(3.1, 3.9), tau = rng.range(0.02, 0.12);
      Signal d = tone_event(
          tau * 6, [=](double) { return f; },
          [=](double u) { return ad_env(u, tau * 6, 0.0005, tau); }, {1, 0, 0});
      Signal p2 = tone_event(
          tau * 4, [=](double) { return f * r1; },
          [=](double u) { return ad_env(u, tau * 4, 0.0005, tau * 0.6); });
      Signal p3 = tone_event(
          tau * 3, [=](double) { return f * r2; },
          [=](double u) { return ad_env(u, tau * 3, 0.0005, tau * 0.4); });
      const double g = rng.range(0.05, 0.2);
      // All three must share one start time to be heard as a single strike.
      add_wrapped(x, at(t), d, g);
      add_wrapped(x, at(t), p2, g * 0.5);
      add_wrapped(x, at(t), p3, g * 0.3);
    }
    circular_echo(x, {{0.05, 0.3}, {0.12, 0.15}}, 6000);
    normalise(x, -27, -3);
  } else if (stem == "jwst_carina") {
    // A wide, slowly breathing chord: low fifths up to high, soft partials.
    std::vector<Partial> ps;
    for (double r : {1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 9.0, 12.0})
      ps.push_back({55.0 * r * (1 + rng.range(-0.002, 0.002)), 0.5 / std::sqrt(r)});
    // Each of these lies 0.15 Hz above a chord tone's nominal pitch. additive_pad then moves both
    // to whole-cycle frequencies, so their beating also closes with the loop.
    for (double r : {1.0, 2.0, 3.0})
      ps.push_back({55.0 * r + 0.15, 0.3 / r});  // slow beating pairs
    x = additive_pad(n, rng, ps, 0.05, 0.25);
    Signal air = coloured_noise(n, rng, -3, 2000, 8000);
    normalise(air, -44);
    mix_into(x, air, 1.0);
    normalise(x, -21, -3);
  } else if (stem == "jwst_ring") {
    // Bell-like inharmonic partials whose levels circle one after another.
    const double base = 196.0, ratios[] = {1.0, 2.76, 5.40, 8.93, 13.34, 1.5, 4.1};
    const double loop_s = static_cast<double>(n) / SR, cycle = loop_freq(0.1, loop_s);
    x.assign(n, 0);
    for (int k = 0; k < 7; ++k) {
      const double f = loop_freq(base * ratios[k], loop_s), lvl = 0.4 / std::sqrt(ratios[k]);
      for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SR;
        // Partial k crests k / 7 of a cycle after the first. With a cycle near 10 s the crests
        // follow about 1.43 s apart, and the seventh hands back to the first. Squaring a in the
        // next line narrows each crest, so fewer partials are loud at once.
        const double a = 0.5 + 0.5 * std::cos(TAU * (cycle * t - k / 7.0));
        x[i] += static_cast<float>(lvl * a * a * std::sin(TAU * f * t + k));
      }
    }
    Signal air = coloured_noise(n, rng, -3, 200, 3000);
    normalise(air, -46);
    mix_into(x, air, 1.0);
    // Levelling comes last because the sum of the partials and the air has no fixed level before
    // it.
    normalise(x, -22, -3);
  } else {
    throw std::invalid_argument("not an elsewhere layer: " + stem);
  }
  return x;
}

}  // namespace ulma
