/*
 * Checks the signal code by its numeric properties: the transform inverts itself, loops join
 * smoothly, equal seeds repeat and normalising respects a ceiling. The loop test passes one buffer
 * through successive in-place steps and measures the join as it goes, so a failure points to the
 * steps since the last check.
 */
#include "dsp.hpp"

#include <gtest/gtest.h>

#include "events.hpp"
#include "fft.hpp"

using namespace ulma;

TEST(Fft, RoundTripsAnyLength) {
  // 8 and 4096 are powers of two, 12 and 1000 are not, so both kinds of length are covered.
  for (size_t n : {8u, 12u, 1000u, 4096u}) {
    Rng rng(n);
    cvec x(n), y;
    for (auto& v : x) v = {rng.bipolar(), rng.bipolar()};
    // fft overwrites its argument, so x is kept for comparison. The inverse must include the 1/n
    // scaling for the values to match.
    y = x;
    fft(y, false);
    fft(y, true);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(std::abs(x[i] - y[i]), 0.0, 1e-9) << n;
  }
}

TEST(Fft, FindsASineInItsBin) {
  const size_t n = 960;
  cvec x(n);
  for (size_t i = 0; i < n; ++i) x[i] = std::sin(TAU * 7 * static_cast<double>(i) / n);
  fft(x, false);
  // A real sine of amplitude 1 splits between bins 7 and 953, each with magnitude 960 / 2 = 480.
  EXPECT_NEAR(std::abs(x[7]), n / 2.0, 1e-6);
  EXPECT_NEAR(std::abs(x[8]), 0.0, 1e-6);
}

// The join of a loop must look like any step inside it.
double seam_ratio(const Signal& x) {
  // The signal needs at least two differing samples, otherwise the division is by zero. A result
  // up to 1 means the join is no steeper than the steepest inner step.
  double inner = 0;
  for (size_t i = 1; i < x.size(); ++i)
    inner = std::max(inner, static_cast<double>(std::fabs(x[i] - x[i - 1])));
  return std::fabs(x.front() - x.back()) / inner;
}

TEST(Loops, NoiseFilterAndEchoJoinSeamlessly) {
  Rng rng("seam");
  Signal x = coloured_noise(48000, rng, -6, 20, 400);  // brown: small steps, so a seam would show
  EXPECT_LE(seam_ratio(x), 1.0);
  circular_biquad(x, Biquad::lowpass(200, 0.7));
  EXPECT_LE(seam_ratio(x), 1.0);
  Signal ev = tone_event(
      0.5, [](double) { return 300.0; }, [](double u) { return ad_env(u, 0.5, 0.01, 0.2); });
  add_wrapped(x, 48000 - 1000, ev, 0.5);  // straddles the join
  circular_echo(x, {{0.3, 0.4}}, 1000);
  EXPECT_LE(seam_ratio(x), 1.0);
}

TEST(Loops, LoopFrequencyFitsWholeCycles) {
  EXPECT_DOUBLE_EQ(loop_freq(32.70, 60) * 60, 1962.0);
  // 65.41 * 60 = 3924.6 cycles, which rounds to 3925; 32.70 above already gives a whole 1962.
  EXPECT_NEAR(loop_freq(65.41, 60), 3925.0 / 60, 1e-12);
  EXPECT_LT(std::fabs(1200 * std::log2(loop_freq(523.88, 60) / 523.88)), 0.1);
}

TEST(Rng, SameSeedSameSequence) {
  Rng a("layer"), b("layer"), c("other");
  for (int i = 0; i < 10; ++i) {
    // Each call to next advances the generator, so the draw is stored and compared with both
    // others.
    const auto va = a.next();
    EXPECT_EQ(va, b.next());
    EXPECT_NE(va, c.next());
  }
}

TEST(Normalise, HoldsTheCeiling) {
  Signal x(1000, 0.0f);
  x[10] = 4.0f;
  // The peak falls from 4.0 to the level of the last argument, so here -6 decides and not -3.
  normalise(x, -3, -6);
  EXPECT_NEAR(peak(x), db(-6), 1e-6);
}
