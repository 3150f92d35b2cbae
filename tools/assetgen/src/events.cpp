/*
 * Renders short events into buffers of their own, tones from running phase and bursts from
 * filtered noise, and adds echoes to a finished loop. The envelope is shared: bursts apply it
 * themselves, while tones take an amplitude function from the caller. Echoes read the loop
 * circularly, so they belong after the events have been placed.
 */
#include "events.hpp"

namespace ulma {

Signal tone_event(double seconds, const std::function<double(double)>& freq,
                  const std::function<double(double)>& amp, const std::vector<double>& harm) {
  const size_t n = static_cast<size_t>(seconds * SR);
  Signal out(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    const double f = freq(t);
    double v = 0;
    for (size_t h = 0; h < harm.size(); ++h) {
      // Leaves out partials above 21.6 kHz, which would come close to the 24 kHz limit and then
      // alias. Higher partials lie higher still, so the loop can stop.
      if (f * static_cast<double>(h + 1) > SR * 0.45) break;
      v += harm[h] * std::sin(phase * static_cast<double>(h + 1));
    }
    out[i] = static_cast<float>(v * amp(t));
    // Phase is summed from the current frequency, so a glide has no jumps, as it would if the
    // phase were computed from f × t.
    phase += TAU * f / SR;
    // Removes whole turns only; partials are integer multiples of the phase, so they continue
    // unbroken.
    if (phase > TAU * 1e6) phase = std::fmod(phase, TAU);
  }
  return out;
}

double ad_env(double t, double len, double a, double tau) {
  if (t < 0 || t >= len) return 0;
  const double rise = t < a ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / a) : 1.0;
  const double fall = std::exp(-std::max(0.0, t - a) / tau);
  const double tail = len * 0.1;
  // For a 1 s event the fade starts at 0.9 s and has reached one half at 0.95 s.
  const double end =
      t > len - tail ? 0.5 + 0.5 * std::cos(std::numbers::pi * (t - (len - tail)) / tail) : 1.0;
  return rise * fall * end;
}

void circular_echo(Signal& x, const std::vector<std::pair<double, double>>& taps, double lp_hz) {
  const size_t n = x.size();
  Signal wet(n, 0);
  for (const auto& [delay, gain] : taps) {
    const size_t d = static_cast<size_t>(delay * SR) % n;
    // Adding n before subtracting keeps the unsigned index from going below zero. Taps read the
    // dry signal, so they don't echo each other.
    for (size_t i = 0; i < n; ++i) wet[i] += static_cast<float>(x[(i + n - d) % n] * gain);
  }
  circular_biquad(wet, Biquad::lowpass(lp_hz, 0.707));
  mix_into(x, wet, 1.0);
}

Signal noise_burst(Rng& rng, double seconds, double hz, double q, double tau) {
  const size_t n = static_cast<size_t>(seconds * SR);
  Signal out(n);
  Biquad bp = Biquad::bandpass(hz, q);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    // The envelope comes before the bandpass, so the filter's ringing rounds off the 0.6 ms
    // attack.
    out[i] = bp(static_cast<float>(rng.bipolar() * ad_env(t, seconds, 0.0006, tau)));
  }
  return out;
}

}  // namespace ulma
