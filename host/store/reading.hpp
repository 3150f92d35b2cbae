// Whole-file reads with a size cap, so one page request cannot pull an unbounded file into
// memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../ulma.hpp"

namespace ulma::store {

inline constexpr std::uint64_t kReadLimitBytes = 512ull * 1048576ull;

// "file is N MB; a room accepts up to M MB", both in whole MiB.
UlmaError too_large(std::uint64_t size, std::uint64_t limit);

// The limit is inclusive: a file of exactly `limit` bytes is read.
Result<std::vector<std::uint8_t>> read_capped(const std::filesystem::path& path,
                                              std::uint64_t limit = kReadLimitBytes);

// As above, and the bytes must be UTF-8. Only regular files are read: a FIFO, a device or a
// folder is refused with `io` at once, never waited on.
Result<std::string> read_text_capped(const std::filesystem::path& path,
                                     std::uint64_t limit = kReadLimitBytes);

}  // namespace ulma::store
