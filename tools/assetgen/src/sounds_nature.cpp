// TERRAIN and OCEAN layers: seeded events (birds, bubbles, drops, calls) placed circularly over
// beds of loop-periodic noise, so each loop joins itself without a seam.
#include <stdexcept>

#include "bank.hpp"
#include "events.hpp"

namespace ulma {
namespace {

double secs(const Signal& x) { return static_cast<double>(x.size()) / SR; }
long at(double t) { return static_cast<long>(t * SR); }

Signal bed(size_t n, Rng& rng, double slope, double lo, double hi, double rms_db) {
  Signal b = coloured_noise(n, rng, slope, lo, hi);
  normalise(b, rms_db);
  return b;
}

// Slow periodic amplitude wander on a bed.
void wander_amp(Signal& x, Rng& rng, double depth, double min_hz, double max_hz) {
  // The wander is built over the signal's own length so that it closes with the loop. A wander
  // value of 0 gives a gain of 1 - depth and a value of 1 leaves the sample as it is, so a depth
  // of 0.5 moves between half and full level.
  Wander w(rng, secs(x), min_hz, max_hz, 3);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<float>(x[i] * (1 - depth + depth * w.at(static_cast<double>(i) / SR)));
}

// Pitch, song type, loudness and dullness are drawn once per bird and kept for all its songs, so
// each one stays recognisable. The first two are 1.4 times louder and stand in front of the rest.
void birds(Signal& x, Rng& rng) {
  const int count = 7;
  for (int b = 0; b < count; ++b) {
    const double base = rng.range(2200, 5200);
    const int kind = rng.pick(3);
    const double gain = rng.range(0.05, 0.16) * (b < 2 ? 1.4 : 1.0);
    const double far_lp = rng.range(4000, 11000);
    for (double t = rng.range(0, 4); t < secs(x); t += rng.range(2.2, 6.5)) {
      Signal song;
      if (kind == 0) {  // falling whistle pair
        const double d = rng.range(0.25, 0.5);
        // Two notes fill 2.2 d because fmod restarts both pitch and envelope every 1.1 d. With d =
        // 0.4 the second note starts at 0.44 s, and each falls from 1.25 to 0.9 of the base over
        // 0.4 s.
        song = tone_event(
            d * 2.2,
            [=](double u) {
              const double k = std::fmod(u, d * 1.1) / d;
              return base * (1.25 - 0.35 * k);
            },
            [=](double u) { return ad_env(std::fmod(u, d * 1.1), d, 0.02, d * 0.5); }, {1, 0.12});
      } else if (kind == 1) {  // trill
        const double rate = rng.range(14, 24), d = rng.range(0.6, 1.3);
        const double top = base * rng.range(1.05, 1.3);
        // Pitch drops from top to base in every cycle and then jumps back. The sine in the
        // envelope is zero at that jump, which hides it and separates the notes.
        song = tone_event(
            d,
            [=](double u) {
              const double ph = std::fmod(u * rate, 1.0);
              return base + (top - base) * (1 - ph);
            },
            [=](double u) {
              const double ph = std::fmod(u * rate, 1.0);
              return std::sin(std::numbers::pi * ph) * ad_env(u, d, 0.05, d);
            },
            {1, 0.08});
      } else {  // warble with vibrato
        const double d = rng.range(0.8, 1.6), vib = rng.range(6, 11),
                     dev = base * rng.range(0.04, 0.1);
        const double drift = rng.range(-0.25, 0.25);
        song = tone_event(
            d, [=](double u) { return base * (1 + drift * u / d) + dev * std::sin(TAU * vib * u); },
            [=](double u) { return ad_env(u, d, 0.04, d * 0.6); }, {1, 0.2, 0.05});
      }
      // Filtering the song before it is mixed dulls this bird alone, not the others already in x.
      circular_biquad(song, Biquad::lowpass(far_lp, 0.707));
      add_wrapped(x, at(t), song, gain);
    }
  }
}

void loon_calls(Signal& x, Rng& rng) {
  // The jitter is at most 1.2 s and a call lasts at most 3.4 s, so the first call ends by 5.4 s
  // and the second by 11.1 s, each before the next begins.
  const double starts[] = {0.8, 7.5, 13.6};
  for (int c = 0; c < 3; ++c) {
    const double t0 = starts[c] + rng.range(0, 1.2);
    Signal call;
    if (c == 1) {  // tremolo
      const double d = rng.range(1.8, 2.4), f = rng.range(880, 980);
      // The same sine moves pitch and level together, 9.5 times a second: pitch by 2 percent
      // either way, level between 0.2 and 1.0 before the envelope.
      call = tone_event(
          d, [=](double u) { return f * (1 + 0.02 * std::sin(TAU * 9.5 * u)); },
          [=](double u) { return (0.6 + 0.4 * std::sin(TAU * 9.5 * u)) * ad_env(u, d, 0.15, 1.5); },
          {1, 0.35, 0.12, 0.05});
    } else {  // wail: a long rise, a held top, a fall
      const double d = rng.range(2.6, 3.4), lo = rng.range(560, 640),
                   hi = lo * rng.range(1.45, 1.6);
      call = tone_event(
          d,
          [=](double u) {
            // The first quarter rises along a quarter sine, which flattens as it reaches hi and so
            // meets the held top without a kink. The last quarter falls in a straight line to 1.2
            // lo: with lo = 600 and hi = 900 it ends at 720 Hz, give or take the 4 Hz vibrato.
            const double k = u / d;
            const double up =
                k < 0.25 ? lo + (hi - lo) * std::sin(std::numbers::pi / 2 * k / 0.25) : hi;
            const double fall = k > 0.75 ? (hi - lo * 1.2) * (k - 0.75) / 0.25 : 0;
            return up - fall + 4 * std::sin(TAU * 5.2 * u);
          },
          [=](double u) { return ad_env(u, d, 0.25, 2.0); }, {1, 0.45, 0.18, 0.08, 0.03});
    }
    add_wrapped(x, at(t0), call, 0.16);
  }
  // This works on the whole of x, so a bed or waves laid down before the call are echoed as well.
  circular_echo(x, {{0.43, 0.32}, {0.97, 0.2}, {1.61, 0.12}, {2.4, 0.07}}, 1800);
}

void lapping(Signal& x, Rng& rng, double gain) {
  for (double t = rng.range(0, 1); t < secs(x); t += rng.range(1.4, 3.2)) {
    const double d = rng.range(0.9, 1.6);
    Signal wave(static_cast<size_t>(d * SR));
    // The filters are made anew for each wave, so no ringing carries over from the one before.
    Biquad lo = Biquad::bandpass(rng.range(300, 600), 0.9), soft = Biquad::lowpass(1400, 0.6);
    Biquad hi = Biquad::bandpass(rng.range(1500, 3000), 1.2), hi_soft = Biquad::lowpass(5000, 0.7);
    const double slap = rng.range(0.1, 0.35);
    for (size_t i = 0; i < wave.size(); ++i) {
      const double u = static_cast<double>(i) / SR;
      const double n = rng.bipolar();
      // One noise sample feeds both bands. The low band is the swell; the high band is the slap,
      // whose envelope clock runs 0.12 s late so that its quick attack falls inside the swell.
      wave[i] = static_cast<float>(soft(lo(static_cast<float>(n))) * ad_env(u, d, 0.18, 0.35) +
                                   hi_soft(hi(static_cast<float>(n))) * slap *
                                       ad_env(u - 0.12, d - 0.12, 0.02, 0.09));
    }
    add_wrapped(x, at(t), wave, gain * rng.range(0.6, 1.0));
  }
}

void bubbles(Signal& x, Rng& rng, double per_second, double lo_hz, double hi_hz, double gain) {
  Wander burst(rng, secs(x), 0.1, 0.6, 3);
  for (double t = 0; t < secs(x); t += rng.exponential(1.0 / per_second)) {
    // per_second sets the candidates, and this test thins them: a burst value of 0 keeps a quarter
    // of them and 1 keeps them all, which makes the bubbles come in clusters.
    if (rng.uniform() > 0.25 + 0.75 * burst.at(t)) continue;
    // Pitches are spread evenly by ratio, so 500 to 3800 Hz has its middle near 1378 Hz and not at
    // 2150.
    const double f0 = lo_hz * std::pow(hi_hz / lo_hz, rng.uniform());
    // Low bubbles ring longer: at 375 Hz the drawn decay is doubled, at 6000 Hz it is halved.
    const double tau = rng.range(0.004, 0.012) * std::sqrt(1500 / f0);
    const double rise = rng.range(0.6, 1.8);
    const double d = tau * 6;
    Signal b = tone_event(
        d, [=](double u) { return f0 * (1 + rise * u / d); },
        [=](double u) { return ad_env(u, d, 0.0008, tau); });
    add_wrapped(x, at(t), b, gain * rng.range(0.2, 1.0));
  }
}

void whistles(Signal& x, Rng& rng, int count, double lo, double hi, double gain) {
  for (int k = 0; k < count; ++k) {
    const double t = rng.range(0, secs(x)), d = rng.range(0.4, 1.2);
    const double f0 = rng.range(lo, hi), f1 = rng.range(lo, hi), wig = rng.range(0, 900),
                 wr = rng.range(4, 12);
    Signal w = tone_event(
        d,
        [=](double u) {
          const double k2 = u / d;
          // Squaring k2 makes the glide start slowly: from 6000 to 10000 Hz it has reached 7000
          // halfway. The second sine brings the wiggle to zero at both ends, so the whistle still
          // starts on f0 and finishes on f1.
          return f0 + (f1 - f0) * k2 * k2 +
                 wig * std::sin(TAU * wr * u) * std::sin(std::numbers::pi * k2);
        },
        [=](double u) { return ad_env(u, d, 0.05, d * 0.7); }, {1, 0.1});
    add_wrapped(x, at(t), w, gain);
  }
}

void click_trains(Signal& x, Rng& rng, int count, double gain) {
  for (int k = 0; k < count; ++k) {
    double t = rng.range(0, secs(x));
    const double rate = rng.range(12, 70), d = rng.range(0.5, 1.6);
    const double accel = rng.range(-0.4, 0.8);
    // The gap is worked out again after each click. At rate 20 and accel 0.5 it shrinks from 50 ms
    // towards 33 ms. Since accel is at least -0.4 and u stays below d, the divisor stays positive
    // and the loop always advances.
    for (double u = 0; u < d; u += 1.0 / (rate * (1 + accel * u / d))) {
      Signal c = noise_burst(rng, 0.0015, rng.range(5000, 9000), 0.8, 0.00025);
      // The half sine swells and fades the train, so the click at u = 0 is silent.
      add_wrapped(x, at(t + u), c, gain * std::sin(std::numbers::pi * u / d));
    }
  }
}

void moans(Signal& x, Rng& rng, int count, double lo, double hi, double dmin, double dmax,
           double gain) {
  for (int k = 0; k < count; ++k) {
    // Each moan starts in its own equal share of the loop, between 10 and 60 percent of the way
    // in. Two moans in a 20 s loop start at 1 to 6 s and 11 to 16 s; a long one may still run into
    // the next share.
    const double t = secs(x) * (k + rng.range(0.1, 0.6)) / count;
    const double d = rng.range(dmin, dmax), f0 = rng.range(lo, hi);
    const double glide = rng.range(-0.25, 0.18), vib = rng.range(0.3, 1.2);
    Signal m = tone_event(
        d,
        [=](double u) { return f0 * (1 + glide * u / d) * (1 + 0.012 * std::sin(TAU * vib * u)); },
        [=](double u) { return ad_env(u, d, d * 0.3, d * 0.5); }, {1, 0.55, 0.3, 0.14, 0.06});
    add_wrapped(x, at(t), m, gain);
  }
}

Signal sea(size_t n, Rng& rng, double hi, double rms_db) {
  // The level is set before the wander, which then pulls the quiet stretches below it.
  Signal s = bed(n, rng, -6, 20, hi, rms_db);
  wander_amp(s, rng, 0.45, 0.05, 0.25);
  return s;
}

}  // namespace

Signal nature_sound(const std::string& stem, size_t n) {
  // One generator seeded by the stem supplies every draw in order, so adding, removing or swapping
  // a step changes all the random choices after it in that layer.
  Rng rng(stem);
  Signal x(n, 0);
  if (stem == "dawn_chorus") {
    x = bed(n, rng, -4.5, 60, 1400, -42);
    // The birds get their own buffer so that the echo reaches them and leaves the bed dry.
    Signal song(n, 0);
    birds(song, rng);
    circular_echo(song, {{0.07, 0.3}, {0.16, 0.18}, {0.29, 0.1}}, 5000);
    mix_into(x, song, 1.0);
    normalise(x, -24, -3);
  } else if (stem == "loon") {
    x = bed(n, rng, -6, 30, 500, -40);
    lapping(x, rng, 0.05);
    loon_calls(x, rng);
    normalise(x, -24, -3);
  } else if (stem == "lake_lapping") {
    x = bed(n, rng, -6, 30, 400, -34);
    wander_amp(x, rng, 0.5, 0.08, 0.3);
    lapping(x, rng, 0.6);
    bubbles(x, rng, 4, 700, 2200, 0.03);
    normalise(x, -23, -3);
  } else if (stem == "water_trickle") {
    x = bed(n, rng, -1.5, 600, 9000, -38);
    wander_amp(x, rng, 0.4, 0.2, 0.9);
    bubbles(x, rng, 55, 500, 3800, 0.12);
    normalise(x, -24, -3);
  } else if (stem == "wind_trees") {
    Signal src = coloured_noise(n, rng, -3, 40, 12000);
    normalise(src, -12);
    Wander gust(rng, secs(x), 0.04, 0.2, 4), flutter(rng, secs(x), 0.5, 2.5, 4);
    Svf a, b, c;
    for (size_t i = 0; i < n; ++i) {  // first pass settles the filters; see second pass below
      const double t = static_cast<double>(i) / SR, g = gust.at(t);
      a.run(src[i], 220 + 260 * g, 1.6);
      b.run(src[i], 600 + 900 * g, 2.0);
      c.run(src[i], 2500 + 3000 * g, 1.2);
    }
    // The second pass starts from the filter state left at the end of the loop, so sample 0
    // continues from sample n - 1. Both passes must use the same cutoffs and resonances for this
    // to hold.
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / SR, g = gust.at(t), f = flutter.at(t);
      // A gust raises pitch and level together: from g = 0 to 1 the low band moves from 220 to 480
      // Hz and its gain from 0.3 to 1. The leaf band goes with g squared, so at g = 0.5 it has a
      // quarter of its full gain and comes forward in strong gusts.
      const double low = a.run(src[i], 220 + 260 * g, 1.6).band * (0.3 + 0.7 * g);
      const double mid = b.run(src[i], 600 + 900 * g, 2.0).band * (0.15 + 0.6 * g * g);
      const double leaf = c.run(src[i], 2500 + 3000 * g, 1.2).band * 0.5 * g * g * (0.4 + 0.6 * f);
      x[i] = static_cast<float>(low + mid + leaf);
    }
    normalise(x, -23, -3);
  } else if (stem == "thunder_rain") {
    x = bed(n, rng, -3.5, 300, 7000, -31);
    wander_amp(x, rng, 0.25, 0.05, 0.3);
    for (double t = 0; t < secs(x); t += rng.exponential(1.0 / 220)) {
      Signal d = noise_burst(rng, 0.008, rng.range(1500, 6000), 2.0, rng.range(0.0008, 0.002));
      add_wrapped(x, at(t), d, rng.range(0.04, 0.22));
    }
    // The first roll starts by 4 s and lasts at most 7.5 s, so it is over by 11.5 s, before the
    // second can start.
    for (double t0 : {2.5, 12.0}) {
      const double d = rng.range(6.5, 7.5);
      Signal r = coloured_noise(static_cast<size_t>(d * SR), rng, -6, 20, 160);
      normalise(r, -12);
      // This wander spans the roll and not the loop, because the roll is a single event shaped to
      // silence by its envelope.
      Wander roll(rng, d, 0.6, 3.0, 4);
      for (size_t i = 0; i < r.size(); ++i) {
        const double u = static_cast<double>(i) / SR;
        r[i] = static_cast<float>(r[i] * ad_env(u, d, 0.6, 2.2) * (0.4 + 0.6 * roll.at(u)));
      }
      add_wrapped(x, at(t0 + rng.range(0, 1.5)), r, 1.8);
    }
    normalise(x, -22, -2);
  } else if (stem == "singing_ice") {
    x = bed(n, rng, -6, 30, 500, -42);
    for (double t = rng.range(0, 1); t < secs(x); t += rng.range(1.2, 3.6)) {
      const double d = rng.range(0.6, 1.6), hi = rng.range(2500, 5500), lo = rng.range(160, 420);
      const double tau = rng.range(0.05, 0.18);
      Signal c = tone_event(
          d, [=](double u) { return lo + (hi - lo) * std::exp(-u / tau); },
          [=](double u) { return ad_env(u, d, 0.003, d * 0.35); }, {1, 0.3, 0.12});
      add_wrapped(x, at(t), c, rng.range(0.06, 0.16));
      // About four cracks in ten get a low thud at the same instant.
      if (rng.uniform() < 0.4) {
        const double f = rng.range(55, 85);
        add_wrapped(x, at(t),
                    tone_event(
                        0.9, [=](double) { return f; },
                        [](double u) { return ad_env(u, 0.9, 0.004, 0.2); }),
                    0.12);
      }
    }
    circular_echo(x, {{0.19, 0.35}, {0.41, 0.22}, {0.77, 0.12}}, 3000);
    normalise(x, -25, -3);
  } else if (stem == "blue_whale") {
    x = sea(n, rng, 260, -30);
    // A separate buffer lets the low-pass and echo shape the calls without touching the sea.
    Signal calls(n, 0);
    moans(calls, rng, 2, 42, 58, 6.0, 8.5, 0.35);
    circular_biquad(calls, Biquad::lowpass(700, 0.707));
    circular_echo(calls, {{0.9, 0.25}, {2.1, 0.14}}, 400);
    mix_into(x, calls, 1.0);
    normalise(x, -21, -2);
  } else if (stem == "whales_dolphins") {
    x = sea(n, rng, 400, -32);
    moans(x, rng, 4, 140, 380, 1.5, 3.2, 0.13);
    whistles(x, rng, 8, 5000, 12000, 0.05);
    click_trains(x, rng, 3, 0.07);
    // Here the animals were mixed straight into x, so the sea passes through the echo too.
    circular_echo(x, {{0.31, 0.25}, {0.73, 0.14}}, 2500);
    normalise(x, -23, -2);
  } else if (stem == "dolphin") {
    x = sea(n, rng, 600, -34);
    whistles(x, rng, 14, 6000, 14000, 0.06);
    click_trains(x, rng, 6, 0.09);
    circular_echo(x, {{0.23, 0.25}, {0.52, 0.15}}, 4000);
    normalise(x, -24, -2);
  } else {
    throw std::invalid_argument("not a terrain or ocean layer: " + stem);
  }
  return x;
}

}  // namespace ulma
