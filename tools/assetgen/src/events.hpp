// Short sound events (calls, drops, pings) placed into loops, and a circular echo.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "dsp.hpp"

namespace ulma {

// A tone whose frequency and amplitude follow functions of time (s); `harm` weights partials 1..n.
Signal tone_event(double seconds, const std::function<double(double)>& freq,
                  const std::function<double(double)>& amp,
                  const std::vector<double>& harm = {1.0});

// Attack/decay envelope: raised-cosine rise over `a` s, exponential fall with time constant `tau`,
// and a raised-cosine fade over the last 10 % so an event always ends at zero.
double ad_env(double t, double len, double a, double tau);

// Adds delayed copies read circularly (so the loop stays seamless), lowpassed at `lp_hz`.
void circular_echo(Signal& x, const std::vector<std::pair<double, double>>& taps, double lp_hz);

// Short filtered noise burst (drops, clicks, crackle).
Signal noise_burst(Rng& rng, double seconds, double hz, double q, double tau);

}  // namespace ulma
