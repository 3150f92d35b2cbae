// Looks up and decodes every entry of a packed asset table, several rounds, and prints the
// throughput for text and for media, in MB/s of decoded bytes.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "assets.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ulma-bench-assets TABLE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string blob((std::istreambuf_iterator<char>(in)), {});
  // The table holds views into `blob`, which therefore has to stay alive and unchanged until the
  // last round ends.
  const auto table = ulma::AssetTable::parse(
      std::span(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()));
  double seconds[2] = {0, 0};
  double bytes[2] = {0, 0};
  std::size_t count[2] = {0, 0};
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& e : table.entries()) {
      // Index 0 gathers text and 1 gathers media in all three arrays.
      const int kind = ulma::is_media_key(e.key) ? 1 : 0;
      // Copied before the clock starts, so only the lookup and the decoding are timed.
      const std::string key(e.key);
      const auto t0 = std::chrono::steady_clock::now();
      const ulma::AssetEntry* found = table.find(key);
      auto decoded = found ? ulma::decode_entry(*found) : std::nullopt;
      const auto t1 = std::chrono::steady_clock::now();
      if (!decoded) {
        std::fprintf(stderr, "cannot decode %s\n", key.c_str());
        return 1;
      }
      seconds[kind] += std::chrono::duration<double>(t1 - t0).count();
      bytes[kind] += static_cast<double>(decoded->size());
      // Each round visits the same entries, so they are counted once, while bytes and seconds add
      // up over all rounds.
      if (round == 0) ++count[kind];
    }
  }
  const char* names[2] = {"text", "media"};
  for (int k = 0; k < 2; ++k) {
    // Size is shown per round, speed over the totals: 90 MiB in 0.5 s over three rounds prints
    // 30.0 and 180.0. A kind with no entries has zero seconds and prints 0.0 instead of dividing
    // by zero.
    std::printf("%s %zu %.1f %.1f\n", names[k], count[k], bytes[k] / kRounds / 1048576.0,
                seconds[k] > 0 ? bytes[k] / 1048576.0 / seconds[k] : 0.0);
  }
  return 0;
}
