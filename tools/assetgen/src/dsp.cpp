/*
 * Makes noise by shaping a random spectrum and transforming it back, and supplies the filters,
 * level tools and slow modulators that work on sample buffers. Noise is periodic because it is
 * built from whole FFT bins; filters reach the same end by running over the loop twice, and
 * modulators by using whole numbers of cycles. Random draws come from the caller's generator, so
 * their order is part of the result. Most helpers change the buffer they are given in place.
 */
#include "dsp.hpp"

#include <algorithm>

#include "fft.hpp"

namespace ulma {

// Fills the positive-frequency bins, mirrors them and runs the inverse FFT. Bin 0 stays zero, so
// the noise has no DC offset. The inverse divides by n, so for the same `mag` the level falls as
// the loop gets longer.
Signal spectral_noise(size_t n, Rng& rng, const std::function<double(double)>& mag) {
  cvec spec(n);
  const double bin = static_cast<double>(SR) / static_cast<double>(n);
  for (size_t k = 1; k <= n / 2; ++k) {
    const double m = mag(bin * static_cast<double>(k));
    // Rayleigh-distributed amplitude makes the result Gaussian, like real noise.
    const double amp = m * std::sqrt(-2.0 * std::log(std::max(1e-300, 1.0 - rng.uniform())));
    // The phase is the second draw for this bin, after the amplitude. Swapping or adding draws
    // changes the noise a given seed produces.
    const auto v = std::polar(amp, TAU * rng.uniform());
    spec[k] = v;
    // Conjugate symmetry is what makes the inverse transform real. For even n the middle bin is
    // its own mirror and is skipped here, then made real below.
    if (k != n - k) spec[n - k] = std::conj(v);
  }
  if (n % 2 == 0) spec[n / 2] = spec[n / 2].real();
  fft(spec, true);
  Signal out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(spec[i].real());
  return out;
}

Signal coloured_noise(size_t n, Rng& rng, double slope_db_oct, double lo_hz, double hi_hz) {
  // Turns dB per octave into a power of frequency: one octave is a factor of 2, or 6.02 dB, so −6
  // gives about −1 and −3 about −0.5. The curve is 1 at 1 kHz before the edges are applied.
  const double exponent = slope_db_oct / (20.0 * std::log10(2.0));
  return spectral_noise(n, rng, [=](double f) {
    const double lo = 1.0 / std::sqrt(1.0 + std::pow(lo_hz / f, 4));  // gentle 2nd-order edges
    const double hi = 1.0 / std::sqrt(1.0 + std::pow(f / hi_hz, 4));
    return std::pow(f / 1000.0, exponent) * lo * hi;
  });
}

namespace {
struct Coef {
  double w, cw, sw;
};
Coef coef(double hz) {
  const double w = TAU * hz / SR;
  return {w, std::cos(w), std::sin(w)};
}
// Divides through by a0, because Biquad's per-sample step has no a0 term.
Biquad make(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad f;
  f.b0 = b0 / a0;
  f.b1 = b1 / a0;
  f.b2 = b2 / a0;
  f.a1 = a1 / a0;
  f.a2 = a2 / a0;
  return f;
}
}  // namespace

Biquad Biquad::lowpass(double hz, double q) {
  auto c = coef(hz);
  const double al = c.sw / (2 * q);
  return make((1 - c.cw) / 2, 1 - c.cw, (1 - c.cw) / 2, 1 + al, -2 * c.cw, 1 - al);
}
Biquad Biquad::highpass(double hz, double q) {
  auto c = coef(hz);
  const double al = c.sw / (2 * q);
  return make((1 + c.cw) / 2, -(1 + c.cw), (1 + c.cw) / 2, 1 + al, -2 * c.cw, 1 - al);
}
Biquad Biquad::bandpass(double hz, double q) {
  auto c = coef(hz);
  const double al = c.sw / (2 * q);
  return make(al, 0, -al, 1 + al, -2 * c.cw, 1 - al);
}
Biquad Biquad::peak(double hz, double q, double gain_db) {
  auto c = coef(hz);
  // A is the square root of the linear gain, since the response at the centre is A squared: 6 dB
  // gives A ≈ 1.41 and a centre gain of about 2.
  const double A = std::pow(10.0, gain_db / 40), al = c.sw / (2 * q);
  return make(1 + al * A, -2 * c.cw, 1 - al * A, 1 + al / A, -2 * c.cw, 1 - al / A);
}

void circular(Signal& x, const std::function<float(float, size_t)>& step) {
  // Warm-up pass: the output is dropped and x stays unchanged, so the second pass reads the same
  // input. `step` must keep its state between calls, and sees each index twice.
  for (size_t i = 0; i < x.size(); ++i) step(x[i], i);
  for (size_t i = 0; i < x.size(); ++i) x[i] = step(x[i], i);
}

void circular_biquad(Signal& x, Biquad f) {
  // Captured by reference so the filter state carries over between samples and passes. f is this
  // function's own copy, so the caller's filter isn't touched.
  circular(x, [&f](float v, size_t) { return f(v); });
}

void add_wrapped(Signal& loop, long start, const Signal& ev, double gain) {
  const long n = static_cast<long>(loop.size());
  // C++ % keeps the sign, so n is added to bring negative starts into range: start −3 in a loop of
  // 10 gives 7. The loop must not be empty.
  long p = ((start % n) + n) % n;
  for (float v : ev) {
    loop[static_cast<size_t>(p)] += static_cast<float>(v * gain);
    if (++p == n) p = 0;
  }
}

double rms(const Signal& x) {
  double s = 0;
  for (float v : x) s += static_cast<double>(v) * v;
  return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

double peak(const Signal& x) {
  double p = 0;
  for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
  return p;
}

// The smaller gain wins. With RMS 0.1, peak 0.8, a −14 dB target and a −1 dB ceiling, the target
// asks for ×2.0 but the ceiling allows ×1.11. Silence is left as it is, which avoids dividing by
// zero.
void normalise(Signal& x, double rms_db, double ceiling_db) {
  const double r = rms(x), p = peak(x);
  if (r <= 0 || p <= 0) return;
  scale(x, std::min(db(rms_db) / r, db(ceiling_db) / p));
}

void scale(Signal& x, double g) {
  for (auto& v : x) v = static_cast<float>(v * g);
}

void mix_into(Signal& dst, const Signal& src, double g) {
  const size_t n = std::min(dst.size(), src.size());
  for (size_t i = 0; i < n; ++i) dst[i] += static_cast<float>(src[i] * g);
}

Wander::Wander(Rng& rng, double loop_s, double min_hz, double max_hz, int count) {
  double total = 0;
  for (int i = 0; i < count; ++i) {
    // Snapped to whole cycles, with at least one: 0.07 Hz over 20 s is 1.4 cycles, which becomes 1
    // cycle, or 0.05 Hz.
    const double hz = loop_freq(rng.range(min_hz, max_hz), loop_s);
    const double w = rng.range(0.4, 1.0);
    parts.push_back({hz, rng.uniform() * TAU, w});
    total += w;
  }
  // With weights summing to 1 the sines together stay within ±1, which keeps at() within 0..1.
  for (auto& p : parts) p.weight /= total;
}

double Wander::at(double t) const {
  double v = 0;
  for (const auto& p : parts) v += p.weight * std::sin(TAU * p.hz * t + p.phase);
  return 0.5 + 0.5 * v;
}

}  // namespace ulma
