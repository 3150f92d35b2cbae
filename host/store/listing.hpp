// The visible regular files of one folder, newest first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../ulma.hpp"

namespace ulma::store {

struct Entry {
  std::string path;  // as text
  std::string name;  // as text
  std::uint64_t bytes = 0;                // the entry's own size (a link's, not its target's)
  std::optional<std::uint64_t> modified;  // ms since 1970; none when unreadable or earlier
};

inline constexpr std::size_t kDefaultListLimit = 25;
inline constexpr std::size_t kMaxListLimit = 500;

// The limit a page's request gets: 25 when it names none, never more than 500.
std::size_t effective_list_limit(std::optional<std::uint64_t> requested);

// Reads the whole folder before cutting to `limit`, so the newest files come back whatever
// order the file system yields. A missing folder lists as empty; hidden names (temporary files
// of unfinished writes among them) and anything that is not a regular file are left out.
Result<std::vector<Entry>> list_folder(const std::filesystem::path& folder, std::size_t limit);

}  // namespace ulma::store
