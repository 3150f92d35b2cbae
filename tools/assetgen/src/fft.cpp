/*
 * Transforms a vector in place, directly when its length is a power of two and otherwise by
 * recasting it as a convolution done with power-of-two transforms. Both inner routines leave the
 * inverse unscaled, and the public function applies the 1/N at the end.
 */
#include "fft.hpp"

#include <cmath>
#include <numbers>

namespace ulma {
namespace {

// Needs a power-of-two length. Reorders the input, then merges blocks of 2, 4, 8 and so on up to
// n.
void radix2(cvec& a, bool inverse) {
  const size_t n = a.size();
  // j counts in bit-reversed order alongside i: for n = 8, i = 1 pairs with j = 4. The i < j test
  // swaps each pair once; without it the second visit would undo the swap.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    // Twiddles computed directly per index keep rounding from accumulating over long loops.
    std::vector<std::complex<double>> w(len / 2);
    for (size_t k = 0; k < len / 2; ++k) w[k] = std::polar(1.0, ang * static_cast<double>(k));
    for (size_t i = 0; i < n; i += len) {
      for (size_t k = 0; k < len / 2; ++k) {
        auto u = a[i + k], v = a[i + k + len / 2] * w[k];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

void bluestein(cvec& x, bool inverse) {
  const size_t n = x.size();
  // The padded length must reach 2n − 1 so the circular convolution doesn't wrap onto the results:
  // n = 5 needs 9 and gets 16.
  size_t m = 1;
  while (m < 2 * n - 1) m <<= 1;
  const double sign = inverse ? 1.0 : -1.0;
  cvec chirp(n);
  for (size_t k = 0; k < n; ++k) {
    // k² mod 2n keeps the angle exact for large k.
    const unsigned long long k2 = (static_cast<unsigned long long>(k) * k) % (2ull * n);
    chirp[k] =
        std::polar(1.0, sign * std::numbers::pi * static_cast<double>(k2) / static_cast<double>(n));
  }
  cvec a(m), b(m);
  for (size_t k = 0; k < n; ++k) a[k] = x[k] * chirp[k];
  b[0] = std::conj(chirp[0]);
  // The kernel is symmetric, so its negative offsets are stored at the end of the buffer.
  for (size_t k = 1; k < n; ++k) b[k] = b[m - k] = std::conj(chirp[k]);
  radix2(a, false);
  radix2(b, false);
  for (size_t i = 0; i < m; ++i) a[i] *= b[i];
  radix2(a, true);
  // Dividing by m undoes the unscaled inner round trip. It is separate from the 1/N in fft().
  for (size_t k = 0; k < n; ++k) x[k] = a[k] / static_cast<double>(m) * chirp[k];
}

}  // namespace

void fft(cvec& x, bool inverse) {
  const size_t n = x.size();
  if (n <= 1) return;
  if ((n & (n - 1)) == 0)
    radix2(x, inverse);
  else
    bluestein(x, inverse);
  if (inverse)
    for (auto& v : x) v /= static_cast<double>(n);
}

}  // namespace ulma
