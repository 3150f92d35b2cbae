// Whole-file reads with a size cap, so one page request cannot pull an unbounded file into
// memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../ulma.hpp"

namespace ulma::store {

inline constexpr std::uint64_t kReadLimitBytes = 512ull * 1048576ull;
// The most a text read carries to the page. Every text the page opens by path is far smaller
// (an edition may be 4 MiB, a room 1 MiB, a session document less): past this a file is no
// document of ours, and reading it would only fill both processes.
inline constexpr std::uint64_t kTextReadLimitBytes = 8ull * 1048576ull;

// What a refusal calls the file, by its extension: "a ULMA document", "a room", "a recording",
// else "a document".
std::string_view document_kind(const std::filesystem::path& path);

// MiB with at most one decimal, rounded up: "512.1", "600".
std::string mebibytes_text(std::uint64_t bytes);

// "file is 512.1 MB; a ULMA document may be at most 512 MB".
UlmaError too_large(std::uint64_t size, std::uint64_t limit, std::string_view kind);

// The limit is inclusive: a file of exactly `limit` bytes is read.
Result<std::vector<std::uint8_t>> read_capped(const std::filesystem::path& path,
                                              std::uint64_t limit = kReadLimitBytes);

// As above, and the bytes must be UTF-8. Only regular files are read: a FIFO, a device or a
// folder is refused with `io` at once, never waited on.
Result<std::string> read_text_capped(const std::filesystem::path& path,
                                     std::uint64_t limit = kReadLimitBytes);

}  // namespace ulma::store
