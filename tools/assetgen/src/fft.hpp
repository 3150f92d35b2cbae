// Complex FFT of any length (radix-2, Bluestein for the rest), for spectra shaped over a whole
// loop.
#pragma once
#include <complex>
#include <vector>

namespace ulma {

using cvec = std::vector<std::complex<double>>;

// In-place transform; `inverse` also scales by 1/N.
void fft(cvec& x, bool inverse);

}  // namespace ulma
