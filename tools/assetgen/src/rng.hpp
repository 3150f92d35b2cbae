// Seeded random source for the generators: splitmix64, so every asset is reproducible.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ulma {

// Turns a name or number into a repeatable stream of random values. A name is hashed to form the
// starting state, and draws advance that one state, so adding or reordering calls changes what
// later ones return.
inline uint64_t fnv1a64(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  explicit Rng(std::string_view name) : state_(fnv1a64(name)) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  double bipolar() { return uniform() * 2.0 - 1.0; }
  double normal() {
    // Box–Muller: two uniform draws make one normal value. The floor on u1 keeps the logarithm
    // finite when the draw is 0.
    double u1 = uniform(), u2 = uniform();
    if (u1 < 1e-300) u1 = 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
  // Exponential gap with the given mean (Poisson event spacing).
  double exponential(double mean) { return -mean * std::log(1.0 - uniform()); }
  // For a positive n the result runs from 0 to n - 1.
  int pick(int n) { return static_cast<int>(uniform() * n); }

 private:
  uint64_t state_;
};

}  // namespace ulma
